#!/usr/bin/env bash
# The one controller is plain C++: the app's files that both front ends compile (the recording controller in
# app/helpers/, its services and rules in app/util/, the render path at the top of app/, the other files of
# the plain library in app/RenderLibrary.cmake) and every project file they include, followed to the end,
# include no Qt header. Names each offending file with the chain of includes that reached it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
python3 - <<'PY'
import os, re, sys
include = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
qt = re.compile(r'^(Q[A-Za-z0-9_]*|Qt[A-Za-z0-9_]*/.*|q[a-z0-9_]+\.h)$')
roots = sorted(
    [os.path.join(d, f) for d in ('app/helpers', 'app/util') for f in os.listdir(d) if f.endswith(('.h', '.cpp'))] +
    [os.path.join('app', f) for f in os.listdir('app') if f.endswith(('.h', '.cpp'))
     and not re.match(r'(TackPiano\.(h|cpp)|main\.cpp|Qt.*)$', f)] +
    # and every file of the plain library, which the native build links and the web module compiles
    [f for f in re.findall(r'\$\{PROJECT_SOURCE_DIR\}/(app/[^\s)*]+)', open('app/RenderLibrary.cmake').read())
     if os.path.isfile(f)])
seen, bad = {}, []
stack = [(r, (r,)) for r in roots]
while stack:
    path, chain = stack.pop()
    if path in seen:
        continue
    seen[path] = chain
    with open(path, encoding='utf-8') as f:
        text = f.read()
    for kind, name in include.findall(text):
        if kind == '<' and qt.match(name):
            bad.append(' <- '.join(reversed(chain)) + f': includes <{name}>')
        elif kind == '"' and os.path.exists(name):
            stack.append((name, chain + (name,)))
            cpp = os.path.splitext(name)[0] + '.cpp'
            if name.endswith('.h') and os.path.exists(cpp):
                stack.append((cpp, chain + (cpp,)))
if bad:
    print('Qt reached from the plain controller or the render path:')
    print('\n'.join(sorted(set(bad))))
    sys.exit(1)
print(f'plain C++: {len(seen)} files of the controller and the render path include no Qt')
PY
