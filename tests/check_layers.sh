#!/bin/sh
# The folders form a stack: a file includes headers of its own folder and of
# folders below it only. Lists every include that points up or sideways.
# usage: check_layers.sh SOURCE_DIR
cd "$1" || exit 2
stack="base clauses pbengine package encodings maxsat wrappers encoder cudf driver"
status=0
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
