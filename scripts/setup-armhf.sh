#!/usr/bin/env bash
# Installs, as root on Debian 12, what the armhf cross build and its test run need beyond scripts/setup-debian.sh: the
# cross compiler, qemu-user-static and the armhf builds of the linked libraries through multiarch. Tesseract and
# Leptonica come as runtime libraries only (their development packages cannot be installed for two architectures;
# the native headers serve), and of OpenCV, a test-only reference, only the core and imgproc modules (see the README).
set -euo pipefail

packages=(
    crossbuild-essential-armhf qemu-user-static
    libjpeg62-turbo-dev:armhf libpng-dev:armhf zlib1g-dev:armhf libpugixml-dev:armhf libsvm-dev:armhf
    libfreetype-dev:armhf libtesseract5:armhf liblept5:armhf libgtest-dev:armhf libgmock-dev:armhf
    libopencv-core-dev:armhf libopencv-imgproc-dev:armhf
)

export DEBIAN_FRONTEND=noninteractive
dpkg --print-foreign-architectures | grep -qx armhf || dpkg --add-architecture armhf
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
