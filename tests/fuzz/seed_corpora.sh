#!/usr/bin/env bash
# Writes the fuzz targets' seed corpora into OUT/<target>/ from the test fixtures, the shared
# standard-library data and a few hand-picked inputs.  Usage: seed_corpora.sh ROOT SHARED OUT
set -euo pipefail
root=$1 shared=$2
mkdir -p "$3"
out=$(cd "$3" && pwd)
library="$shared/data/sysml-release"

seed() { # seed TARGET NAME CONTENT
  mkdir -p "$out/$1"
  printf '%s' "$3" >"$out/$1/$2"
}
copy_found() { # copy_found TARGET FIND-ARGS...
  local target=$1; shift
  mkdir -p "$out/$target"
  local i=0
  while IFS= read -r -d '' f; do
    i=$((i + 1)); cp "$f" "$out/$target/seed-$i"
  done < <(find "$@" -type f -size -64k -print0 2>/dev/null)
}

copy_found json "$library" "$root/tests" -name '*.json'
seed json nested '{"a":[1,-2.5e3,true,null,{"b":"\u00e9\n"}],"c":9223372036854775807}'

copy_found toml "$root/tests" -name '*.toml'
seed toml doc $'# c\n[a]\nb = 1\nc = [1.5, "x", {d = true}]\n[[e]]\nf = 1979-05-27T07:32:00Z\n'

seed body_text latin1 $'text/plain; charset="ISO-8859-1"\n\xe9t\xe9'
seed body_text bom $'application/json\n\xef\xbb\xbf{"a": 1}'
seed body_text utf16 $'text/plain;charset=utf-16le\na\x00b\x00'
seed utf8_stream mixed $'\x03a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xed\xa0\x80'

for t in url iri git_url; do
  seed "$t" https 'https://user:pw@example.com:8080/a/b?c=d#e'
  seed "$t" urn 'urn:kpar:acme:lib'
  seed "$t" file 'file:///tmp/repo.git'
done
seed url idna 'http://xn--nxasmq6b.example/%7e/../x'
seed url ipv6 'http://[::1]:80/'
seed iri unicode 'https://ex.example/ä/ü?ö#ß'
seed git_url scp 'git@github.com:acme/lib.git'
seed git_url ssh 'git+ssh://git@host:22/path/repo.git'

for text in '1.0.0' '^1.2' '>=1.0, <2.0.0-alpha' '~1.2.3-beta.1+build.5' '=0.0.1' '*' '1.x'; do
  seed semver "$(printf '%s' "$text" | md5sum | cut -c1-8)" "$text"
done

for text in 'MIT' 'Apache-2.0 OR MIT' '(GPL-2.0-only WITH Classpath-exception-2.0) AND BSD-3-Clause' 'LicenseRef-x+'; do
  seed spdx "$(printf '%s' "$text" | md5sum | cut -c1-8)" "$text"
done

copy_found sysml_symbols "$library" \( -name '*.sysml' -o -name '*.kerml' \)
seed sysml_symbols small $'package P { part def A; /* c */ attribute x : Real = 1.5e3; \'odd name\' ; }\n'

mkdir -p "$out/zip"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/p/src"
printf '{"name":"demo","publisher":"acme","version":"1.0.0","usage":[]}' >"$work/p/.project.json"
printf '{"index":{"A":"src/a.sysml"},"created":"2024-01-01T00:00:00Z"}' >"$work/p/.meta.json"
printf 'package A;\n' >"$work/p/src/a.sysml"
(cd "$work/p" && zip -q -r "$out/zip/deflated.zip" . && zip -q -0 -r "$out/zip/stored.zip" .)

seed lockfile lock $'lock_version = "0.1"\n\n[[project]]\nname = "demo"\npublisher = "acme"\nversion = "1.0.0"\nexports = ["A"]\nidentifiers = ["urn:kpar:demo"]\nchecksum = "0000000000000000000000000000000000000000000000000000000000000000"\nsources = [{ src_path = "lib" }, { remote_kpar = "https://x.example/a.kpar", kpar_size = 10, kpar_digest = "sha256:00" }]\nusages = [{ resource = "urn:kpar:b" }]\n'
seed env_toml env $'# managed by bundra\n\nversion = "0.1"\n\n[[projects]]\npublisher = "acme"\nname = "demo"\nversion = "1.0.0"\npath = "demo-1.0.0"\nidentifiers = ["urn:kpar:demo"]\nusages = []\n'
seed bundra_toml config $'[[index]]\nname = "main"\nurl = "https://index.bundra.example/"\ndefault = true\n\n[[project]]\nidentifiers = ["urn:kpar:x"]\nsources = [{ src_path = "x" }]\n'
seed quarve_toml config $'[lsp]\ninclude = ["src/**/*.sysml"]\nexclude = ["build"]\nstdlib = true\n'

seed index_files index '{"projects":[{"iri":"urn:kpar:demo","status":"available"}]}'
seed index_files versions '{"versions":[{"version":"1.0.1","digest":"sha256:0000000000000000000000000000000000000000000000000000000000000000","status":"available"},{"version":"1.0.0","digest":"sha256:1111111111111111111111111111111111111111111111111111111111111111"}]}'
copy_found project_files "$library" -name '.*.json'
seed project_files control_key '{"index":{},"created":"2025-01-01T00:00:00Z","checksum":{"x.sysml\n/etc/passwd":{"value":"0","algorithm":"SHA256"}}}'
seed index_files discovery '{"index_root":"https://index.bundra.example/","api_root":"https://api.bundra.example/v1/"}'

seed cli add $'add\0urn:kpar:demo\0--version\0^1'
seed cli lock $'lock\0--index\0https://index.bundra.example/\0-v'
seed cli sync $'sync\0--no-index'
seed cli help $'--help'
seed cli info $'info\0--name\0--set\0x'

# Every TOML file format is a TOML document too.
for t in lockfile env_toml bundra_toml quarve_toml; do
  for f in "$out/$t"/*; do cp "$f" "$out/toml/$t-$(basename "$f")"; done
done
