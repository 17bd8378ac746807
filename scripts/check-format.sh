#!/bin/sh
# Every C++ file of the tree in the project's clang-format style (.clang-format);
# lists the files that are not, and fails. Fix with:
#   git ls-files '*.h' '*.cpp' | xargs clang-format -i
set -e
cd "$(dirname "$0")/.."
unformatted=$(git ls-files '*.h' '*.cpp' | xargs clang-format --dry-run 2>&1 | grep 'warning:' |
              cut -d: -f1 | sort -u)
if [ -n "$unformatted" ]; then
  echo "not in the clang-format style:"
  echo "$unformatted"
  exit 1
fi
echo "every C++ file in the clang-format style"
