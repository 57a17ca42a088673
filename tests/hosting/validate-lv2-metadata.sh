#!/usr/bin/env bash
# Validates the LV2 bundle's metadata against the LV2 schemas (Debian's
# lv2-dev), as a validating host would: any error fails.
set -euo pipefail
bundle=$1
mapfile -t schemas < <(dpkg -L lv2-dev | grep '\.ttl$')
[ ${#schemas[@]} -gt 0 ] || { echo "no LV2 schemas found (is lv2-dev installed?)" >&2; exit 1; }
report=$(sord_validate "${schemas[@]}" "$bundle"/*.ttl 2>&1) || true
echo "$report"
# The validator's exit status does not tell errors apart; its closing line does.
grep -q '^Found 0 errors ' <<<"$report"
