#!/usr/bin/python3
"""Checks that scripts/install-deps.sh names every Debian package the build reads.

For each build folder (build/*/ with a build.ninja, or those given) it gathers what the
build read or ran from outside the tree:
  - the headers and other inputs of every compile (ninja's dependency log, `ninja -t
    deps`), and the files CMake read when it configured the folder;
  - every file the linker opened, found by running each distinct link line of the
    folder again with -Wl,--trace (so -l names resolve as the linker resolves them);
  - the programs its build rules and tests run, and the tools CMake found (FILEPATH
    entries of CMakeCache.txt);
and for each shell script of ours (scripts/, .ci/run, tests/) the commands it names,
with the interpreters of all of them.

Each file must belong to a package that the folder's or script's packages bring in:
those of the list in scripts/install-deps.sh, those the script (or a script it runs)
passes to install-deps.sh, build-essential and the packages of priority "required"
(a minimal Debian), with everything they depend on (Depends and Pre-Depends; of
alternatives "a | b" only the first). A file that no package owns fails the check,
and so does one of another package: the message names the file, its package and the
line to add. sudo and git are the only programs allowed from outside.
Reads dpkg's database, and apt's lists for packages not installed here; installs
nothing; takes seconds.

    scripts/check-deps.py [--root DIR] [BUILD_DIR...]
"""

import argparse
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

DPKG = Path("/var/lib/dpkg")
# Programs the scripts may run without their package in the list: a user who cloned
# the tree has git, and sudo is what a user without root installs with.
OUTSIDE_TOOLS = {"sudo", "git"}
# What this check runs besides the build's own linker.
OWN_TOOLS = ("ninja", "apt-cache")
SHELL_WORDS = set("""
    if then else elif fi case esac for select while until do done in function time
    coproc { } ! [[ ]] alias bg bind break builtin caller cd command compgen complete
    compopt continue declare dirs disown echo enable eval exec exit export false fc fg
    getopts hash help history jobs kill let local logout mapfile popd printf pushd pwd
    read readarray readonly return set shift shopt source suspend test times trap true
    type typeset ulimit umask unalias unset wait . : [
""".split())
UNKNOWN = "\0"   # stands in a word for what only the running shell knows


# --- dpkg's database -----------------------------------------------------------------

def bare_name(dependency):
    """'libc6 (>= 2.34)', 'perl:any' -> 'libc6', 'perl'."""
    return re.split(r"[\s(:\[]", dependency.strip(), maxsplit=1)[0]


def first_alternatives(field):
    """The package each clause of a Depends field names first."""
    return [bare_name(clause.split("|")[0]) for clause in field.split(",") if clause.strip()]


def stanzas(text):
    for block in re.split(r"\n\s*\n", text):
        fields, key = {}, None
        for line in block.splitlines():
            if line[:1] in (" ", "\t") and key:
                fields[key] += "\n" + line
            elif ":" in line:
                key, value = line.split(":", 1)
                fields[key] = value.strip()
        if fields:
            yield fields


class Packages:
    """The installed packages: their dependencies, priorities and files."""

    def __init__(self):
        self.depends = {}      # package -> packages named first by Depends, Pre-Depends
        self.providers = {}    # virtual package -> installed packages providing it
        self.required = set()
        for fields in stanzas((DPKG / "status").read_text(errors="replace")):
            if not fields.get("Status", "").endswith(" installed"):
                continue
            name = fields["Package"]
            deps = self.depends.setdefault(name, set())
            for key in ("Depends", "Pre-Depends"):
                deps.update(first_alternatives(fields.get(key, "")))
            for provided in first_alternatives(fields.get("Provides", "")):
                self.providers.setdefault(provided, set()).add(name)
            if fields.get("Priority") == "required":
                self.required.add(name)
        self.owners_of = {}
        for listing in (DPKG / "info").glob("*.list"):
            package = listing.name[:-len(".list")].split(":")[0]
            for line in listing.read_text(errors="replace").splitlines():
                self.owners_of.setdefault(line, []).append(package)

    def closure(self, roots):
        """The packages roots bring in. A package not installed here (one that another
        script installs) brings in its candidate's dependencies, from apt's lists."""
        seen, level = set(), set(roots)
        while level:
            seen |= level
            unknown = [n for n in level if n not in self.depends and n not in self.providers]
            if unknown:
                self.depends.update(candidate_dependencies(unknown))
            following = set()
            for name in level:
                following |= self.depends.get(name) or self.providers.get(name, set())
            level = following - seen
        return seen

    def owners(self, path):
        """The packages that own path, trying it with and without /usr (merged /usr) and
        following symbolic links one by one (alternatives); empty when none does."""
        for _ in range(20):
            for candidate in merged_usr_forms(path):
                if candidate in self.owners_of:
                    return self.owners_of[candidate]
            if not os.path.islink(path):
                break
            path = os.path.normpath(os.path.join(os.path.dirname(path), os.readlink(path)))
        for candidate in merged_usr_forms(os.path.realpath(path)):
            if candidate in self.owners_of:
                return self.owners_of[candidate]
        return []


def candidate_dependencies(names):
    """package -> the first alternatives of its Depends and Pre-Depends, for names and
    everything they bring in, from one apt-cache call (a virtual package: its providers)."""
    shown = subprocess.run(["apt-cache", "depends", "--recurse", "--no-recommends",
                            "--no-suggests", "--no-conflicts", "--no-breaks", "--no-replaces",
                            "--no-enhances", *names], capture_output=True, text=True).stdout
    graph, package, alternative, virtual = {name: set() for name in names}, None, False, None
    for line in shown.splitlines():
        if not line.startswith(" "):
            package, alternative, virtual = line.strip("<>"), False, None
            graph.setdefault(package, set())
        elif re.match(r"^ [ |](Pre)?Depends: ", line):
            name = line.split(":", 1)[1].strip()
            virtual = None
            if not alternative:
                if name.startswith("<"):
                    virtual = name.strip("<>")
                graph[package].add(name.strip("<>"))
            alternative = line[1] == "|"
        elif line.startswith("    ") and virtual:
            graph.setdefault(virtual, set()).add(line.strip())
        else:
            virtual = None
    return graph


def merged_usr_forms(path):
    forms = [path]
    match = re.match(r"^/usr(/(?:s?bin|lib\w*)/.*)$", path)
    if match:
        forms.append(match.group(1))
    elif re.match(r"^/(?:s?bin|lib\w*)/", path):
        forms.append("/usr" + path)
    return forms


# --- what a shell script names ----------------------------------------------------------

class ShellLexer:
    """Splits shell text into words and operators, as far as can be known without
    running it: quotes removed, variables with a known literal value substituted,
    anything else (a parameter, a command's output) kept as UNKNOWN. The text of
    command and process substitutions is split as well, framed by '$(' ... ')'."""

    OPERATORS = ("&&", "||", ";;", "|&", ";", "&", "|", "(", ")", "<<<", "<<-", "<<",
                 ">>", ">&", "<&", "&>", ">", "<", "\n")

    def __init__(self, text, variables):
        self.text, self.i, self.variables = text, 0, variables
        self.tokens = []          # ("word", {alternatives}) or ("op", text)
        self.pending = []         # tokens of substitutions inside the current word
        self.heredocs = []

    def run(self):
        word, started = [""], False
        text = self.text
        while self.i < len(text):
            c = text[self.i]
            if c in " \t":
                started = self.end_word(word, started)
                self.i += 1
            elif c == "\\":
                if text[self.i + 1:self.i + 2] != "\n":
                    word = [w + text[self.i + 1:self.i + 2] for w in word]
                    started = True
                self.i += 2
            elif c == "#" and not started:
                while self.i < len(text) and text[self.i] != "\n":
                    self.i += 1
            elif c == "'":
                end = text.index("'", self.i + 1)
                word = [w + text[self.i + 1:end] for w in word]
                started, self.i = True, end + 1
            elif c == '"':
                self.i += 1
                word = self.double_quoted(word)
                started = True
            elif c == "$":
                word = self.dollar(word)
                started = True
            elif c == "`":
                end = text.index("`", self.i + 1)
                self.substitute(text[self.i + 1:end])
                word = [w + UNKNOWN for w in word]
                started, self.i = True, end + 1
            elif c in "<>" and text[self.i + 1:self.i + 2] == "(":
                end = self.matching(self.i + 1, "(", ")")
                self.substitute(text[self.i + 2:end])
                word = [w + UNKNOWN for w in word]
                started, self.i = True, end + 1
            else:
                op = next((o for o in self.OPERATORS if text.startswith(o, self.i)), None)
                if op is None:
                    word = [w + c for w in word]
                    started = True
                    self.i += 1
                    continue
                started = self.end_word(word, started)
                word = [""]
                self.tokens.append(("op", op))
                self.i += len(op)
                if op in ("<<", "<<-"):
                    self.heredocs.append(None)
                elif op == "\n":
                    self.skip_heredocs()
            if not started:
                word = [""]
        self.end_word(word, started)
        return self.tokens

    def end_word(self, word, started):
        if started:
            self.tokens.append(("word", set(word)))
            if self.heredocs and self.heredocs[-1] is None:
                self.heredocs[-1] = next(iter(word)).replace(UNKNOWN, "")
        self.tokens.extend(self.pending)
        self.pending = []
        return False

    def skip_heredocs(self):
        for delimiter in self.heredocs:
            while self.i < len(self.text):
                end = self.text.find("\n", self.i)
                end = len(self.text) if end < 0 else end
                line = self.text[self.i:end]
                self.i = end + 1
                if line.strip() == delimiter:
                    break
        self.heredocs = []

    def double_quoted(self, word):
        text = self.text
        while text[self.i] != '"':
            c = text[self.i]
            if c == "\\" and text[self.i + 1] in '$`"\\\n':
                if text[self.i + 1] != "\n":
                    word = [w + text[self.i + 1] for w in word]
                self.i += 2
            elif c == "$":
                word = self.dollar(word)
            elif c == "`":
                end = text.index("`", self.i + 1)
                self.substitute(text[self.i + 1:end])
                word = [w + UNKNOWN for w in word]
                self.i = end + 1
            else:
                word = [w + c for w in word]
                self.i += 1
        self.i += 1
        return word

    def dollar(self, word):
        text, i = self.text, self.i
        if text.startswith("$((", i):
            self.i = self.matching(i + 1, "(", ")") + 1
            return [w + UNKNOWN for w in word]
        if text.startswith("$(", i):
            end = self.matching(i + 1, "(", ")")
            self.substitute(text[i + 2:end])
            self.i = end + 1
            return [w + UNKNOWN for w in word]
        if text.startswith("${", i):
            end = self.matching(i + 1, "{", "}")
            self.i = end + 1
            return self.expand(word, text[i + 2:end])
        if text.startswith("$'", i):
            end = i + 2
            while text[end] != "'":
                end += 2 if text[end] == "\\" else 1
            self.i = end + 1
            return [w + UNKNOWN for w in word]
        match = re.compile(r"[A-Za-z_][A-Za-z0-9_]*|[0-9@*#?$!-]").match(text, i + 1)
        if not match:
            self.i += 1
            return [w + "$" for w in word]
        self.i = match.end()
        return self.expand(word, match.group(0))

    def expand(self, word, name):
        values = self.variables.get(name) if re.fullmatch(r"[A-Za-z_]\w*", name) else None
        if not values:
            return [w + UNKNOWN for w in word]
        return [w + v for w in word for v in values][:64]

    def matching(self, i, opening, closing):
        """The index of the bracket that closes the one at i, quotes considered."""
        depth, text = 0, self.text
        while True:
            c = text[i]
            if c == "\\":
                i += 2
                continue
            if c == "'" and opening == "(":
                i = text.index("'", i + 1)
            elif c == '"':
                i += 1
                while text[i] != '"':
                    i += 2 if text[i] == "\\" else 1
            elif c == opening:
                depth += 1
            elif c == closing:
                depth -= 1
                if depth == 0:
                    return i
            i += 1

    def substitute(self, inner):
        lexer = ShellLexer(inner, self.variables)
        self.pending += [("op", "$(")] + lexer.run() + [("op", ")")]


class Script:
    """A shell script of ours and what it names."""

    def __init__(self, root, path):
        self.name = str(path.relative_to(root))
        text = path.read_text()
        self.interpreter = text.splitlines()[0][2:].split() if text.startswith("#!") else []
        # Assignments of literal values, substituted until nothing changes.
        variables = {}
        for _ in range(4):
            tokens = ShellLexer(text, variables).run()
            found = {}
            for kind, alternatives in tokens:
                for value in alternatives if kind == "word" else ():
                    match = re.fullmatch(r"([A-Za-z_]\w*)=(.*)", value, re.S)
                    if match and UNKNOWN not in match.group(2):
                        found.setdefault(match.group(1), set()).add(match.group(2))
            if found == variables:
                break
            variables = found
        self.tokens = words = tokens
        self.functions = {next(iter(words[i][1])) for i in range(len(words) - 2)
                          if words[i][0] == "word" and words[i + 1] == ("op", "(")
                          and words[i + 2] == ("op", ")")}
        self.looked_for = set()   # indexes of names only looked for (command -v)
        self.names = set()        # indexes of variable names (local x, read x, for x)
        self.installs = set()     # packages passed to install-deps.sh
        self.runs = set()         # scripts of the tree it runs
        self.presets, self.build_dirs = set(), set()
        declaring = False
        for i, (kind, alternatives) in enumerate(words):
            if kind != "word":
                declaring = False
                continue
            if declaring:
                self.names.add(i)
            following = [a for k, a in words[i + 1:i + 3] if k == "word"]
            if alternatives & {"local", "declare", "typeset", "export", "readonly", "unset",
                               "read", "mapfile", "readarray"}:
                declaring = True
            if "for" in alternatives:
                self.names.add(i + 1)
            if "command" in alternatives and following and following[0] == {"-v"}:
                self.looked_for.add(i + 2)
            for value in alternatives:
                # Package names, not commands: the arguments of install-deps.sh and the
                # list it holds.
                if value.endswith("install-deps.sh"):
                    for j in range(i + 1, len(words)):
                        if words[j][0] != "word":
                            break
                        self.names.add(j)
                        self.installs |= {p for p in words[j][1] if UNKNOWN not in p and
                                          not p.startswith("-")}
                if value == "packages=" and words[i + 1:i + 2] == [("op", "(")]:
                    for j in range(i + 2, len(words)):
                        if words[j] == ("op", ")"):
                            break
                        self.names.add(j)
                if value == "--preset" and following:
                    self.presets |= following[0]
                if value in ("-B", "--build") and following:
                    self.build_dirs |= {d for d in following[0] if not d.startswith("-")}
                if re.fullmatch(r"(?:\./)?(?:scripts/[\w.-]+|\.ci/run)", value) and \
                        (root / value).is_file():
                    self.runs.add(os.path.normpath(value))

    def array(self, name):
        """The literal words of the array assigned as name=(...)."""
        words = set()
        for i, (kind, alternatives) in enumerate(self.tokens[:-1]):
            if alternatives == {f"{name}="} and self.tokens[i + 1] == ("op", "("):
                for k, a in self.tokens[i + 2:]:
                    if (k, a) == ("op", ")"):
                        break
                    words |= {w for w in a if UNKNOWN not in w} if k == "word" else set()
        return words

    def commands(self):
        """The programs it names, as (word, path found on PATH)."""
        found = {}
        names = [w for w in self.interpreter if not w.startswith("-")]
        for i, (kind, alternatives) in enumerate(self.tokens):
            if kind == "word" and i not in self.looked_for and i not in self.names:
                names += [a for a in alternatives if UNKNOWN not in a]
        for name in names:
            if name in SHELL_WORDS or name in self.functions:
                continue
            if name.startswith("/"):
                if os.path.isfile(name) and os.access(name, os.X_OK):
                    found[name] = name
            elif re.fullmatch(r"[A-Za-z0-9][\w.+-]*", name):
                path = shutil.which(name)
                if path:
                    found[name] = path
        return found


# --- what a build folder read ---------------------------------------------------------

def ninja(build, *args):
    return subprocess.run(["ninja", "-C", str(build), *args], check=True,
                          capture_output=True, text=True).stdout


def cmake_cache(build):
    cache = {}
    for line in (build / "CMakeCache.txt").read_text(errors="replace").splitlines():
        match = re.match(r"^([^#/][^:=]*):(\w+)=(.*)$", line)
        if match:
            cache[match.group(1)] = (match.group(2), match.group(3))
    return cache


def absolute(build, path):
    return os.path.normpath(os.path.join(build, path))


def built(entry):
    """Whether the build ran this rule: what it makes is there (a preset's script may
    build only some targets)."""
    return os.path.exists(absolute(entry["directory"], entry.get("output", "")))


def build_inputs(build):
    """(path, how) of everything the folder's compiles, CMake and its rules read or ran."""
    found = []
    for line in ninja(build, "-t", "deps").splitlines():
        if line.startswith("    ") and line.strip():
            found.append((absolute(build, line.strip()), "compile input"))
    # The files CMake read: the inputs of the rule that configures again.
    query = ninja(build, "-t", "query", "build.ninja").splitlines()
    inside = False
    for line in query:
        if line.strip().startswith("input:"):
            inside = True
        elif line.strip().startswith("outputs:"):
            inside = False
        elif inside and line.startswith("    "):
            found.append((absolute(build, line.strip().lstrip("|").strip()), "read by CMake"))
    cache = cmake_cache(build)
    launchers = {cache.get(f"CMAKE_{lang}_COMPILER_LAUNCHER", ("", ""))[1]
                 for lang in ("C", "CXX")}
    # The programs our CMake files chose for the tests (what CMake's own modules find
    # is not necessarily used: what is, is linked or run by a rule).
    for name, (kind, value) in cache.items():
        if name.startswith("ALLOC_") and kind == "FILEPATH" and os.path.isfile(value):
            found.append((value, f"chosen by CMake ({name})"))
    for entry in json.loads(ninja(build, "-t", "compdb", "-x")):
        if not built(entry):
            continue
        for segment in re.split(r"&&|\|\||;", entry["command"]):
            words = shlex.split(segment)
            if words and words[0] not in (":", "cd") and words[0] not in launchers:
                found.append((absolute(entry["directory"], words[0]), "run by a build rule"))
    for info in build.rglob("AutogenInfo.json"):
        for key, value in json.loads(info.read_text()).items():
            if key.endswith("_EXECUTABLE") and value:
                found.append((value, "run by CMake's autogen"))
    for testfile in build.rglob("CTestTestfile.cmake"):
        for match in re.finditer(r'add_test\(\[=\[[^\]]*\]=\] "([^"]+)"|add_test\(\S+ "([^"]+)"',
                                 testfile.read_text()):
            found.append((match.group(1) or match.group(2), "run by CTest"))
    return found


def link_lines(build, inside):
    """The folder's link lines without what the tree holds (the objects and libraries
    built here), as (directory, argv, output, originals). Lines that differ only in their
    output and their libraries become one with all the libraries: the linker finds each
    library the same way whatever else is on the line, and one line of each kind runs in
    a fraction of the time. The lines as the build has them are kept for when the merged one fails."""
    rules = [r for r in ninja(build, "-t", "rules").split()
             if re.search(r"(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)_LINKER__", r)]
    if not rules:
        return []
    lines = {}
    for entry in json.loads(ninja(build, "-t", "compdb", "-x", *rules)):
        if not built(entry):
            continue
        for segment in re.split(r"&&", entry["command"]):
            argv = shlex.split(segment)
            if "-o" not in argv or argv[0] in (":", "cd") or "cmake" in argv[0]:
                continue
            output = argv[argv.index("-o") + 1]
            argv = [a for a in argv if a == output or a.startswith("-") and not
                    a.startswith("-Wl,-rpath") or not inside(absolute(entry["directory"], a))]
            libraries = [a for a in argv[1:] if a != output and
                         (a.startswith("-l") or not a.startswith("-"))]
            options = tuple("<output>" if a == output else
                            "<implib>" if a.startswith("-Wl,--out-implib,") else a
                            for a in argv if a not in libraries)
            line = lines.setdefault((entry["directory"], options), {"argv": argv,
                                    "output": output, "libraries": [], "originals": {}})
            line["libraries"] += [a for a in libraries if a not in line["libraries"]]
            line["originals"].setdefault(tuple(argv), output)
    merged = []
    for (directory, _), line in lines.items():
        argv, output = line["argv"], line["output"]
        options = [a for a in argv if a == output or
                   not (a.startswith("-l") or not a.startswith("-")) or a == argv[0]]
        merged.append((directory, options + line["libraries"], output,
                       [(list(a), o) for a, o in line["originals"].items()]))
    return merged


def traced_link(directory, argv, output, scratch):
    """Every file the linker opens for this line, as it says with --trace. Without the
    tree's objects, the program's own symbols are missing: that is no error here."""
    target = os.path.join(scratch, f"{abs(hash((directory, tuple(argv))))}.out")
    # Nothing of the build is written again (MinGW links also write an import library).
    argv = [target if a == output else
            f"-Wl,--out-implib,{target}.a" if a.startswith("-Wl,--out-implib,") else a
            for a in argv] + ["-Wl,--trace", "-Wl,--unresolved-symbols=ignore-all"]
    run = subprocess.run(argv, cwd=directory, capture_output=True, text=True)
    # A Windows program's start-up code asks for WinMain, which only the tree's objects
    # hold; the PE linker reports it whatever --unresolved-symbols says, once it has
    # opened (and traced) every input.
    errors = [line for line in run.stderr.splitlines()
              if not re.search(r"undefined reference to `WinMain'|: in function `main'|"
                               r"ld returned 1 exit status", line)]
    if run.returncode != 0 and (errors or "WinMain" not in run.stderr):
        raise RuntimeError(f"the link line failed again with --trace:\n  {shlex.join(argv)}"
                           f"\n{run.stderr}")
    libraries = {a[2:] for a in argv if a.startswith("-l")}
    files = []
    for line in run.stdout.splitlines():
        if re.search(r": mode \S+$", line):
            continue
        match = re.fullmatch(r"\((.+)\)\S*", line)   # a member of an archive
        path = absolute(directory, match.group(1) if match else line)
        match = re.fullmatch(r"lib(.+?)\.(?:so|a|dll\.a)", os.path.basename(path))
        flag = f", -l{match.group(1)}" if match and match.group(1) in libraries else ""
        files.append((path, f"linked{flag}"))
    return files


def traced_group(directory, argv, output, originals, scratch):
    """What a merged link line opens, or, when the merged line does not link (two
    libraries that clash), what each of its original lines opens."""
    try:
        return traced_link(directory, argv, output, scratch)
    except RuntimeError:
        if len(originals) == 1:
            raise
        return [file for line, out in originals
                for file in traced_link(directory, line, out, scratch)]


# --- the check --------------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent,
                        help="the tree (default: the one this script is in)")
    parser.add_argument("builds", nargs="*", type=Path,
                        help="build folders (default: every build/*/ with a build.ninja)")
    options = parser.parse_args()
    root = options.root.resolve()
    builds = [b.resolve() for b in options.builds] or \
        sorted(b.parent for b in (root / "build").glob("*/build.ninja"))
    cache = os.environ.get("ALLOC_WINDOWS_CACHE") or \
        os.path.expanduser("~/.cache/allocation-checker-windows")
    ours = [str(root) + "/", os.path.realpath(cache) + "/"]

    def inside(path):
        return any((path + "/").startswith(p) for p in ours)

    packages = Packages()
    scripts = {}
    for path in sorted([*root.glob("scripts/*.sh"), root / ".ci/run",
                        *root.glob("tests/**/*.sh")]):
        if path.is_file():
            script = Script(root, path)
            scripts[script.name] = script
    base = scripts["scripts/install-deps.sh"].array("packages") | packages.required | \
        {"build-essential"}

    def installed_by(name, seen=()):
        """The packages a script and the scripts it runs install, beyond the list."""
        script = scripts.get(name)
        if script is None or name in seen:
            return set()
        result = set(script.installs)
        for callee in script.runs:
            result |= installed_by(callee, (*seen, name))
        return result

    closures = {}

    def allowed(extra):
        key = frozenset(extra)
        if key not in closures:
            closures[key] = packages.closure(base | key)
        return closures[key]

    problems = {}   # (who, package) -> [(file, how)]; package None: no owner
    where = {}      # who -> the place to add a package to

    checked = {}    # kind -> the files judged

    def judge(who, path, how, extra):
        if inside(path) or not os.path.exists(path):
            return
        kind = "linked" if how.startswith("linked") else "command" \
            if how.startswith("runs") else how.split(" (")[0]
        checked.setdefault(kind, set()).add(path)
        owners = packages.owners(path)
        if not set(owners) & allowed(extra):
            problems.setdefault((who, owners[0] if owners else None), []).append((path, how))

    # The scripts' commands and the check's own tools.
    for name, script in scripts.items():
        extra = installed_by(name)
        where[name] = f"the packages {name} installs (scripts/install-deps.sh …)" \
            if script.installs else None
        for word, path in script.commands().items():
            if os.path.basename(word) in OUTSIDE_TOOLS:
                continue
            judge(name, path, f"runs {word}", extra)
    own = "scripts/check-deps.py"
    for tool in ("/usr/bin/python3", *filter(None, map(shutil.which, OWN_TOOLS))):
        judge(own, tool, f"runs {os.path.basename(tool)}", set())

    # The build folders, each against what the scripts that build it install. A folder
    # and the tree it was configured from are ours (the tree may be another checkout).
    presets = {}
    presets_file = root / "CMakePresets.json"
    if presets_file.is_file():
        for preset in json.loads(presets_file.read_text()).get("configurePresets", []):
            if "binaryDir" in preset:
                presets[preset["name"]] = os.path.normpath(
                    preset["binaryDir"].replace("${sourceDir}/", ""))
    scratch = tempfile.mkdtemp(prefix="check-deps-")
    try:
        lines = []
        for build in builds:
            source = cmake_cache(build)["CMAKE_HOME_DIRECTORY"][1]
            ours += [os.path.realpath(source) + "/", str(build) + "/"]
            who = os.path.relpath(build, source)
            builders = [s for s in scripts.values()
                        if who in {presets.get(p) for p in s.presets} |
                        {os.path.normpath(d) for d in s.build_dirs if UNKNOWN not in d}]
            extra = set.intersection(*(installed_by(s.name) for s in builders)) \
                if builders else set()
            where[who] = next((f"the packages {s.name} installs (scripts/install-deps.sh …)"
                               for s in builders if s.installs), None)
            for path, how in build_inputs(build):
                judge(who, absolute(build, path), how, extra)
            lines += [(who, extra, line) for line in link_lines(build, inside)]
        with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
            traces = pool.map(lambda l: traced_group(*l[2], scratch), lines)
            for (who, extra, _), files in zip(lines, traces):
                for path, how in files:
                    judge(who, path, how, extra)
    finally:
        shutil.rmtree(scratch)

    for (who, package), files in sorted(problems.items(), key=lambda p: (p[0][0], str(p[0][1]))):
        unique = sorted(set(files))
        shown = "".join(f"\n    {f} ({how})" for f, how in unique[:5])
        more = f"\n    and {len(unique) - 5} more" if len(unique) > 5 else ""
        if package is None:
            print(f"check-deps: {who} uses files that no Debian package owns (dpkg knows "
                  f"them neither with /usr nor without):{shown}{more}\n"
                  f"  take them from a package that scripts/install-deps.sh installs")
        else:
            place = f"{where[who]}:\n    {package}" if where.get(who) else \
                f"the list in scripts/install-deps.sh:\n    {package}"
            if who in scripts and not where.get(who):
                place += f"\n  or have {who} install it:\n    scripts/install-deps.sh {package}"
            print(f"check-deps: {who} uses files of {package}, which scripts/install-deps.sh "
                  f"does not bring in there:{shown}{more}\n  add to {place}")
    if problems:
        print(f"check-deps: {len(problems)} problem(s)")
        return 1
    labels = {"compile input": "compile inputs", "linked": "linked files",
              "read by CMake": "files CMake read", "command": "commands of the scripts"}
    totals = {}
    for kind, files in checked.items():
        label = labels.get(kind, "programs the build ran")
        totals[label] = totals.get(label, 0) + len(files)
    counts = ", ".join(f"{n} {label}" for label, n in sorted(totals.items()))
    print(f"check-deps: {len(builds)} build folders and {len(scripts)} scripts ({counts}): "
          f"all from packages that scripts/install-deps.sh brings in")
    return 0


if __name__ == "__main__":
    sys.exit(main())
