#!/usr/bin/env bash
# Remakes the binary import fixtures from their text sources (protoc, plistutil, python3).
set -euo pipefail
cd "$(dirname "$0")"
for name in google_dictionaries google_only_other_fields; do
  protoc --encode=fixture.Storage user_dictionary.proto < "$name.txtpb" > "$name.pb"
done
plistutil -i text_replacements_export.plist -o text_replacements_export.bplist -f bin
python3 make_text_fixtures.py
