#!/usr/bin/env bash
# The layer check: reads every #include "..." of the sources and fails on an include that the design does not
# allow. The folders of src/ form a tree of layers, from the bottom up: base, image, engine, templates, align,
# locate, postprocess, ipservice, classify, cardcrop, multidoc, service, controller, api. A folder includes only
# what the table below names, and where it reaches another folder through that folder's flat exported functions,
# only that folder's flat header.
#
#   scripts/check-layers.sh [source folder]     (default: src/ of this repository)
#   scripts/check-layers.sh --libraries
#
# Prints one line per include that is not allowed and exits 1 when there is one, 0 otherwise. With --libraries it
# prints the table as the build links it instead, one line per folder from the bottom up: the folder, then the
# folders whose libraries its library links (src/CMakeLists.txt reads these lines).
set -euo pipefail

libraries=0
if [[ ${1:-} == --libraries ]]; then
    libraries=1
    shift
fi
src=${1:-"$(dirname "$0")/../src"}
if [[ ! -d $src ]]; then
    echo "check-layers: no source folder $src" >&2
    exit 2
fi
src=$(cd "$src" && pwd)

# Flat headers: the character engine's exported functions and their records, and the image-analysis service's
# exported functions.
ENGINE_FLAT="engine/Quelby.h engine/QuelbyTypes.h"
IP_FLAT="service/IPExports.h"
BELOW_CONTROLLER="base image engine templates align locate postprocess ipservice classify cardcrop multidoc service"

# One row per folder, or per file (a path pattern under src/) where a file may include more than its folder:
# the folders it may include whole, then the single headers it may include. A folder always includes itself. The
# rows run from the bottom up and every folder names only folders below it in this list, so the folders form a tree
# of layers; a call that must go up goes through a seam the upper folder registers.
#
# The build makes one static library of each folder, linked with the libraries of the folders its row names and
# checked to leave no symbol undefined beyond what they reach, so that a call against the table fails to link. A single-header
# allowance (engine/QuelbyTypes.h, locate/ImageTool.h, ...) links that folder's library: the folder may call what
# the header declares, and the include check keeps it to that header. A file row links its library into the
# library of the file's folder.
read -r -d '' TABLE <<EOF || true
# base: wide strings, the text and path routines, the export macro and guard; nothing else of ours.
base
# image: the image model serves everyone.
image         base
engine        base image
# templates: recognition units hold the engine's record of a read character (OCR_RESULT); the preprocessing units
# reach the image-analysis service through templates/units/AutoProcessService.h, which the service registers.
templates     base image engine/QuelbyTypes.h
# align: the sequence-alignment routines that field location, post-processing and the classifiers share.
align         base image
# locate: every character or line is read through the engine's flat functions.
locate        base image templates align $ENGINE_FLAT
# postprocess: the checkers work on the characters of recognition units and use the character locator and the
# image tool of field location.
postprocess   base image templates align engine/QuelbyTypes.h locate/LocateChar.h locate/ImageTool.h
# ipservice: the analysis routines of the service (line detectors, layout, scaling, orientation); they reach the
# engine through its flat functions and run field location's ruled-line detector (CFrameLine) for frame lines.
ipservice     base image $ENGINE_FLAT locate/FrameLine.h
# classify: the classifiers read templates, align texts, measure images with the image tool and reach the engine
# through its flat functions; the text filter calls back into the controller through classify/ClassifierHost.h.
# The ultraviolet fibre check runs the service's Canny and filter kit (header-only matrix and the filter functions).
classify      base image templates align $ENGINE_FLAT locate/ImageTool.h ipservice/CannyPLV.h ipservice/MatData.h
cardcrop      base image ipservice
# multidoc: the multi-document cropper works on the card finders' outline records and corner geometry and confirms
# each crop with the card-side check and the orientation judge's text lines; the back anchoring keeps the
# recogniser's character records (OCR_RESULT).
multidoc      base image ipservice cardcrop engine/QuelbyTypes.h
# service: the image-analysis service object and its flat exports, which bind the croppers behind the seams of
# ipservice/ and install themselves behind the auto-processing units' seam (templates/units/AutoProcessService.h).
service       base image engine templates ipservice cardcrop multidoc
controller    $BELOW_CONTROLLER
# api: the exports and the Java bridge go through the controller, or call the flat functions of the engine, the
# service and the classifier library.
api           base controller $ENGINE_FLAT $IP_FLAT classify/ClassifierExports.h
EOF

declare -A ROW
declare -a FILE_ROWS=()
while read -r key rest; do
    [[ -z $key || $key == \#* ]] && continue
    if [[ $key == */* ]]; then
        FILE_ROWS+=("$key")
    fi
    ROW[$key]="$rest"
done <<<"$TABLE"
FOLDERS="base image engine templates align locate postprocess ipservice classify cardcrop multidoc service controller api"

# True when the word is one of the space-separated list.
contains() {
    [[ " $2 " == *" $1 "* ]]
}

# True when the allowance list (folders and headers) admits the header of that folder.
admits() {
    local list=$1 top=$2 header=$3
    contains "$top" "$list" || contains "$header" "$list"
}

# The folders whose libraries a folder's library links: each folder of its row, of a single header of its row, and
# of the rows of its files.
linked_folders() {
    local folder=$1 entry top linked=""
    local entries=${ROW[$folder]:-}
    for pattern in "${FILE_ROWS[@]}"; do
        [[ ${pattern%%/*} == "$folder" ]] && entries+=" ${ROW[$pattern]}"
    done
    for entry in $entries; do
        top=${entry%%/*}
        if contains "$top" "$FOLDERS" && [[ $top != "$folder" ]] && ! contains "$top" "$linked"; then
            linked+=" $top"
        fi
    done
    echo "${linked# }"
}

# The table itself must be a tree: a row that names a folder not below its own is refused before
# any file is read.
below=""
for folder in $FOLDERS; do
    for linked in $(linked_folders "$folder"); do
        if ! contains "$linked" "$below"; then
            echo "check-layers: the row of $folder/ names $linked/, which is not below it" >&2
            exit 2
        fi
    done
    below+=" $folder"
done

if ((libraries)); then
    for folder in $FOLDERS; do
        echo "$folder $(linked_folders "$folder")"
    done
    exit 0
fi

failures=0
while IFS= read -r -d '' path; do
    rel=${path#"$src"/}
    folder=${rel%%/*}
    contains "$folder" "$FOLDERS" || continue
    number=0
    while IFS= read -r line; do
        number=$((number + 1))
        [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
        header=${BASH_REMATCH[1]}
        # An include without a folder of ours is the file's own neighbour or a generated file.
        [[ $header == */* ]] || continue
        top=${header%%/*}
        contains "$top" "$FOLDERS" || continue
        [[ $top == "$folder" ]] && continue
        admits "${ROW[$folder]:-}" "$top" "$header" && continue
        allowed=0
        for pattern in "${FILE_ROWS[@]}"; do
            # shellcheck disable=SC2053 # the row is a path pattern
            if [[ $rel == $pattern ]] && admits "${ROW[$pattern]}" "$top" "$header"; then
                allowed=1
                break
            fi
        done
        ((allowed)) && continue
        echo "$src/$rel:$number: $folder/ may not include \"$header\""
        failures=$((failures + 1))
    done <"$path"
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) -print0 | sort -z)

if ((failures > 0)); then
    echo "check-layers: $failures include(s) against the layer table" >&2
    exit 1
fi
echo "check-layers: every include of $src keeps to the layer table"
