#!/usr/bin/env python3
"""Checks the layout of the product sources.

Reports, one line each:
  - a product .cpp file longer than --max-file-lines lines;
  - a function whose body (opening brace to closing brace, both lines counted) is longer
    than --max-function-lines lines; lambdas and local classes count with the function they
    stand in;
  - a file under server/ that includes a file under client/ (the server stands alone).

Functions are found by a C++ lexer that skips comments, string, character and raw string
literals and preprocessor lines, and follows the braces: a brace at namespace or class scope
opens a function body when the declaration before it has a parameter list and ends the way
a function head ends (`)`, a qualifier, a trailing return type, a constructor's member
initializers). A file whose braces don't balance is reported as one that can't be read.

Usage: tools/check-layout.py [--root DIR] [DIR ...]   (default: the product folders)
Exit status: 0 when nothing is reported, 1 otherwise.
"""

import argparse
import os
import re
import sys

PRODUCT_DIRS = ["lib", "platform", "client", "server", "host", "protocol"]
SOURCE_SUFFIXES = (".cpp", ".cc", ".h", ".hpp")
IDENT = re.compile(r"[A-Za-z_]\w*")
RAW_STRING = re.compile(r'(?:u8|u|U|L)?R"([^()\\\s]{0,16})\(')
# Words that may stand between a parameter list and the body of a function.
HEAD_END_WORDS = {"const", "noexcept", "override", "final", "try", "mutable", "volatile"}
CLASS_WORDS = {"class", "struct", "union"}


class Token:
    __slots__ = ("text", "line")

    def __init__(self, text, line):
        self.text = text
        self.line = line


def after_block_comment(text, start, line):
    """The line and the index after the block comment at `start`."""
    end = text.find("*/", start + 2)
    end = len(text) if end < 0 else end + 2
    return line + text.count("\n", start, end), end


def tokens_of(text):
    """The tokens of C++ source without comments and preprocessor lines; every string or
    character literal becomes the one token '""'."""
    tokens = []
    i, line, n = 0, 1, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
            at_line_start = True
            continue
        if c in " \t\r\f\v":
            i += 1
            continue
        if c == "#" and at_line_start:
            # A preprocessor line, with its continuations.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    line += 1
                    i += 2
                    continue
                if text.startswith("/*", i):
                    line, i = after_block_comment(text, i, line)
                    continue
                i += 1
            continue
        at_line_start = False
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
            continue
        if text.startswith("/*", i):
            line, i = after_block_comment(text, i, line)
            continue
        raw = RAW_STRING.match(text, i)
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            close = ")" + raw.group(1) + '"'
            end = text.find(close, raw.end())
            end = n if end < 0 else end + len(close)
            tokens.append(Token('""', line))
            line += text.count("\n", i, end)
            i = end
            continue
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            tokens.append(Token('""', line))
            i = j + 1
            continue
        if c.isdigit() or (c == "." and i + 1 < n and text[i + 1].isdigit()):
            # A number, with digit separators and exponents.
            j = i + 1
            while j < n and (text[j].isalnum() or text[j] in "_.'" or
                             (text[j] in "+-" and text[j - 1] in "eEpP")):
                j += 1
            tokens.append(Token(text[i:j], line))
            i = j
            continue
        word = IDENT.match(text, i)
        if word:
            # An encoding prefix before a literal belongs to the literal.
            if word.group() in ("u8", "u", "U", "L") and word.end() < n and text[word.end()] in "\"'":
                i = word.end()
                continue
            tokens.append(Token(word.group(), line))
            i = word.end()
            continue
        for op in ("->", "::", "&&"):
            if text.startswith(op, i):
                tokens.append(Token(op, line))
                i += len(op)
                break
        else:
            tokens.append(Token(c, line))
            i += 1
    return tokens


def top_level(head):
    """The tokens of a declaration head outside (), [] and {} groups and template parameter
    lists, with the number of top-level parenthesised groups and the index after the last
    one."""
    depth = 0
    angles = 0
    outside = []
    groups = 0
    after_last_group = -1
    for index, token in enumerate(head):
        t = token.text
        if angles:
            angles += {"<": 1, ">": -1}.get(t, 0)
            continue
        if t == "<" and index > 0 and head[index - 1].text == "template":
            angles = 1
            continue
        if t in "([{":
            if depth == 0 and t == "(":
                groups += 1
            depth += 1
        elif t in ")]}":
            depth -= 1
            if depth == 0 and t == ")":
                after_last_group = index + 1
        elif depth == 0:
            outside.append((index, t))
    return outside, groups, after_last_group


def classify(head):
    """What a brace opens at namespace or class scope: 'namespace', 'class', 'function' or
    'init' (an initializer, an enumeration)."""
    outside, groups, after_last_group = top_level(head)
    words = {t for _, t in outside}
    if "namespace" in words or (head and head[0].text == "extern" and groups == 0):
        return "namespace"
    if "enum" in words:
        return "init"
    if words & CLASS_WORDS and groups == 0:
        return "class"
    if groups == 0 or ("=" in words and "operator" not in words):
        return "init"
    last = head[-1].text
    if last == ")" or last in HEAD_END_WORDS or last in ("&", "&&"):
        return "function"
    tail = [t for i, t in outside if i >= after_last_group]
    if "->" in tail:
        return "function"  # a trailing return type
    if ":" in words and last == "}":
        return "function"  # member initializers ending in a braced one
    if words & CLASS_WORDS:
        return "class"
    return "init"


def functions_of(tokens):
    """(first line, last line, name) of every function body at namespace or class scope: the
    lines of its opening and its closing brace. Raises ValueError when the braces don't
    balance."""
    found = []
    # The scopes open: [kind, opening line, name], kind 'namespace', 'class', 'function',
    # 'block' (a brace inside a function) or 'init' (an initializer's or enumeration's braces,
    # which stay part of the declaration around them).
    scopes = []
    head = []
    for token in tokens:
        t = token.text
        kind = scopes[-1][0] if scopes else "namespace"
        if kind in ("function", "block"):
            if t == "{":
                scopes.append(("block", token.line, ""))
            elif t == "}":
                closed, first, name = scopes.pop()
                if closed == "function":
                    found.append((first, token.line, name))
                    head = []
            continue
        if kind == "init":
            head.append(token)
            if t == "{":
                scopes.append(("init", token.line, ""))
            elif t == "}":
                scopes.pop()
            continue
        if t == "{":
            opened = classify(head)
            if opened == "init":
                head.append(token)
            scopes.append((opened, token.line, name_of(head) if opened == "function" else ""))
            if opened != "init":
                head = []
        elif t == "}":
            if not scopes:
                raise ValueError(f"line {token.line}: a closing brace without an opening one")
            scopes.pop()
            head = []
        elif t == ";":
            head = []
        elif t == ":" and head and head[-1].text in ACCESS_WORDS:
            head = []
        else:
            head.append(token)
    if scopes:
        raise ValueError(f"line {scopes[-1][1]}: a brace that is never closed")
    return found


MACRO_NAME = re.compile(r"[A-Z][A-Z0-9]*_[A-Z0-9_]*|TEST")
ACCESS_WORDS = {"public", "protected", "private", "signals", "slots", "Q_SIGNALS", "Q_SLOTS"}


def name_of(head):
    """The function's name: the qualified identifier before the first top-level parameter
    list that isn't a macro's (TEST_F, Q_PROPERTY ...), else before the first one."""
    names = []
    depth = 0
    angles = 0
    for index, token in enumerate(head):
        if angles or (token.text == "<" and index > 0 and head[index - 1].text == "template"):
            angles += {"<": 1, ">": -1}.get(token.text, 0)
            continue
        if token.text == "(" and depth == 0:
            # The identifier, with the qualifiers joined to it by "::".
            parts = []
            j = index - 1
            while j >= 0 and (IDENT.fullmatch(head[j].text) or head[j].text == "~"):
                parts.insert(0, head[j].text)
                j -= 1
                if j >= 0 and head[j].text == "~":
                    continue
                if j < 0 or head[j].text != "::":
                    break
                parts.insert(0, "::")
                j -= 1
            if not parts and j >= 1 and head[j - 1].text == "operator":
                parts = ["operator", head[j].text]  # operator=, operator< ...
            elif j >= 0 and head[j].text == "operator":
                parts.insert(0, "operator")  # a conversion operator
            if parts:
                names.append("".join(parts))
        if token.text in "([{":
            depth += 1
        elif token.text in ")]}":
            depth -= 1
    for name in names:
        if not MACRO_NAME.fullmatch(name.split("::")[-1]):
            return name
    return names[0] if names else "(unnamed)"


INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.MULTILINE)


def client_includes(path, text, root):
    """The includes of a file under server/ that name a file under client/."""
    hits = []
    folder = os.path.dirname(path)
    for match in INCLUDE.finditer(text):
        name = match.group(1)
        resolved = os.path.relpath(os.path.normpath(os.path.join(folder, name)), root)
        if name.startswith("client/") or (name.startswith(".") and resolved.startswith("client/")):
            line = text.count("\n", 0, match.start()) + 1
            hits.append((line, name))
    return hits


def source_files(root, dirs):
    for top in dirs:
        base = os.path.join(root, top)
        if os.path.isfile(base):
            yield base
            continue
        for folder, subfolders, files in os.walk(base):
            subfolders.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(folder, name)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("dirs", nargs="*", help="folders or files, relative to the root")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--max-file-lines", type=int, default=1600)
    parser.add_argument("--max-function-lines", type=int, default=150)
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    problems = 0
    for path in source_files(root, args.dirs or PRODUCT_DIRS):
        relative = os.path.relpath(path, root)
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        lines = text.count("\n") + (0 if text.endswith("\n") or not text else 1)
        if relative.endswith((".cpp", ".cc")) and lines > args.max_file_lines:
            print(f"{relative}: file of {lines} lines (at most {args.max_file_lines})")
            problems += 1
        try:
            functions = functions_of(tokens_of(text))
        except ValueError as error:
            print(f"{relative}: can't be read: {error}")
            problems += 1
            continue
        for first, last, name in functions:
            length = last - first + 1
            if length > args.max_function_lines:
                print(f"{relative}:{first}: function {name} of {length} lines "
                      f"(at most {args.max_function_lines})")
                problems += 1
        if relative.startswith("server" + os.sep):
            for line, name in client_includes(path, text, root):
                print(f"{relative}:{line}: includes {name}, a file of the client")
                problems += 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
