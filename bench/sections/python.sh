#!/usr/bin/env bash
# Report section: the Python package's overhead over the C++ call.
# usage: python.sh BUILD_DIR OUT_MD QUICK(0|1)
set -euo pipefail
exec /usr/bin/python3 "$(dirname "$0")/../python/python_overhead.py" "$@"
