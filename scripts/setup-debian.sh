#!/usr/bin/env bash
# Installs, as root on Debian 12, every package the build, the tests and the benchmarks need and that is missing.
set -euo pipefail

packages=(
    build-essential cmake pkg-config git
    libjpeg62-turbo-dev libturbojpeg0-dev libpng-dev zlib1g-dev libsvm-dev libpugixml-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    libopencv-dev libopencv-contrib-dev libeigen3-dev libfreetype-dev
    libtesseract-dev tesseract-ocr-eng tesseract-ocr-chi-sim
    fonts-ocr-b fonts-dejavu-core fonts-wqy-microhei imagemagick
    fonts-dejavu-extra fonts-wqy-zenhei fonts-arphic-uming fonts-arphic-gkai00mp
    fonts-ipafont-gothic fonts-ipafont-mincho fonts-ocr-a
    fonts-noto-cjk fonts-arphic-bkai00mp fonts-cwtex-fs fonts-liberation2 fonts-freefont-ttf
    openjdk-17-jdk-headless python3 python3-stdnum
    iso-codes
    libsvm-tools python3-numpy
    clang libclang-rt-14-dev ccache
    unicode-data
    fonts-thai-tlwg
)
# Node.js and npm run the test-only MRZ reference; machines that bring their own Node.js keep it.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Test-only npm packages, into the default build tree (the tests also install them when they configure).
"$(dirname "$0")/setup-npm.sh" || true
