#!/usr/bin/env bash
# Remakes the quick-start pictures (the README and docs/development.md show them):
#   docs/quickstart-window.png  the quick-start window connected to the
#                               bundled sample (under Xvfb, no display needed)
#   docs/quickstart-report.png  the first page of the demo report as
#                               LibreOffice lays it out
# Needs what ./dev.sh installs; builds what it runs into build/.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target rtfreport-quickstart rtfreport quickstart_sample

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The window, in a folder of its own holding the sample, so that its
# caption shows the sample's short name.
cp build/examples/quickstart/customers.db "$work/"
(cd "$work" && xvfb-run -a -s "-screen 0 1024x768x24" \
  "$OLDPWD/build/app/rtfreport-quickstart" --database customers.db \
  --screenshot "$work/window.png")
cp "$work/window.png" docs/quickstart-window.png

# The report: made as ./dev.sh demo makes it, then PDF, then a PNG of page 1.
./dev.sh demo >/dev/null
soffice -env:UserInstallation="file://$work/profile" --headless --convert-to pdf --outdir "$work" out/DE_VIV_Quick_Start.doc >/dev/null
pdftoppm -png -r 60 -f 1 -l 1 -singlefile "$work/DE_VIV_Quick_Start.pdf" "$work/report"
cp "$work/report.png" docs/quickstart-report.png
echo "docs/quickstart-window.png docs/quickstart-report.png"
