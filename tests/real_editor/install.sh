#!/usr/bin/env bash
# Installs the real editor that the scenario drives: code-server and
# playwright-core from this folder's lock file, then what code-server's own
# install script would do if it could run here (it downloads, so it is
# skipped): the native modules built against this machine's Node, the
# editor's own npm packages, its links, and Debian's ripgrep in place of the
# one @vscode/ripgrep would download.
#
# Needs: Node 20 with npm, g++ and make, python3, and the headers of
# libkrb5-dev, libxkbfile-dev, libsecret-1-dev and libx11-dev; the scenario
# itself needs Debian's chromium and ripgrep. .ci/run installs all of them.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"

# node-gyp takes Node's headers from the system instead of downloading them.
export npm_config_nodedir="${npm_config_nodedir:-/usr}"
export npm_config_yes=true
npm_quiet=(--no-audit --no-fund --loglevel=error)

npm ci --ignore-scripts "${npm_quiet[@]}"

npm rebuild argon2 "${npm_quiet[@]}"

server="$here/node_modules/code-server"

cd "$server/lib/vscode"
npm install --omit=dev --ignore-scripts "${npm_quiet[@]}"
npm rebuild kerberos native-watchdog node-pty @parcel/watcher @vscode/deviceid @vscode/spdlog "${npm_quiet[@]}"
ln -sfn node_modules node_modules.asar
ln -sfn code-linux.sh bin/remote-cli/code-server
ln -sfn browser-linux.sh bin/helpers/browser.sh
mkdir -p node_modules/@vscode/ripgrep/bin
ln -sfn "$(command -v rg)" node_modules/@vscode/ripgrep/bin/rg

(cd extensions && npm install --omit=dev "${npm_quiet[@]}")

echo "real editor: code-server $(node -p 'require("'"$server"'/package.json").version') installed in $server"
