#!/bin/sh
# The folders form a stack: a file includes headers of its own folder and of
# folders below it only. Lists every include that points up or sideways, and
# every folder of sources that the stack does not place.
# usage: check_layers.sh SOURCE_DIR
cd "$1" || exit 2
stack="base clauses pbengine package encodings maxsat tavok wrappers encoder cudf edsp driver bench"
status=0
for folder in */; do
  folder=${folder%/}
  case $folder in tests | build*) continue ;; esac
  [ -n "$(find "$folder" -maxdepth 1 \( -name '*.h' -o -name '*.cpp' -o -name '*.y' \) -print -quit)" ] ||
    continue
  case " $stack " in
    *" $folder "*) ;;
    *)
      echo "$folder/: a folder of sources the stack does not place"
      status=1 ;;
  esac
done
below=""
for folder in $stack; do
  for target in $(grep -ho '^#include "[a-z_]*/' "$folder"/*.h "$folder"/*.cpp "$folder"/*.y 2>/dev/null |
                  sed 's/#include "//; s|/$||' | sort -u); do
    [ "$target" = "$folder" ] && continue
    case " $below " in
      *" $target "*) ;;
      *)
        grep -n "^#include \"$target/" "$folder"/*.h "$folder"/*.cpp "$folder"/*.y 2>/dev/null
        status=1 ;;
    esac
  done
  below="$below $folder"
done
[ $status -eq 0 ] && echo "every include points down"
exit $status
