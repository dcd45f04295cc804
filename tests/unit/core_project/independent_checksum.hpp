#pragma once

// The canonical checksum of a project directory as a separate program computes it with Python's
// `json` and `hashlib`, sharing no code with ours: the records re-serialised compactly in their
// canonical field order, every per-file checksum made SHA256.

#include "project_test_support.hpp"

#include <string>
#include <string_view>

namespace project_test {

inline constexpr std::string_view independent_checksum_script = R"PY(
import hashlib, json, os, sys
root = sys.argv[1]

def load(name):
    with open(os.path.join(root, name), encoding='utf-8') as f:
        return json.load(f)

def file_digest(path):
    digest = hashlib.sha256()
    with open(os.path.join(root, path), 'rb') as f:
        for block in iter(lambda: f.read(65536), b''):
            digest.update(block)
    return digest.hexdigest()

def ordered(record, keys):
    return {k: record[k] for k in keys if k in record and record[k] != []}

info, meta = load('.project.json'), load('.meta.json')
info['usage'] = [ordered(u, ['resource', 'versionConstraint']) if 'resource' in u else u
                 for u in info.get('usage', [])]
meta.setdefault('index', {})
if 'checksum' in meta:
    meta['checksum'] = {
        path: {'value': entry['value'].lower() if entry['algorithm'] == 'SHA256' else file_digest(path),
               'algorithm': 'SHA256'}
        for path, entry in meta['checksum'].items()}
info = ordered(info, ['name', 'publisher', 'description', 'version', 'license', 'maintainer', 'website',
                      'topic', 'usage'])
meta = ordered(meta, ['index', 'created', 'metamodel', 'includesDerived', 'includesImplied', 'checksum'])
compact = lambda record: json.dumps(record, separators=(',', ':'), ensure_ascii=False)
print(hashlib.sha256((compact(info) + compact(meta)).encode('utf-8')).hexdigest())
)PY";

inline std::string independent_canonical_checksum(const std::string& project_dir) {
    std::string out = run({test_python(), "-c", std::string(independent_checksum_script), project_dir});
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

} // namespace project_test
