#!/usr/bin/env python3
"""Builds the Debian package from a build tree into a temporary folder and checks what a
user's apt would get: the files in their usual places, the two stripped programs (the
companion runs without a display), a desktop entry whose command and icon are in the
package, Depends naming the Qt 6 runtime, its platform plugins, its Chinese translation
and a CJK font, the licence and changelog where Debian keeps them (the licence the
repository's LICENSE grants, the changelog naming the package's version), the manual
pages of both programs, which man finds and which name every option with the help's
words, and the companion's bash completion, which offers its commands and options.

    check_package.py BUILD_DIR
"""

import configparser
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

DESKTOP = "usr/share/applications/tankora.desktop"
METAINFO = "usr/share/metainfo/io.github.tankora.Tankora.metainfo.xml"
PROGRAM = "usr/bin/tankora"
COPYRIGHT = "usr/share/doc/tankora/copyright"
CHANGELOG = "usr/share/doc/tankora/changelog.Debian.gz"
COMPANION = "usr/bin/tankora-cli"
PROGRAMS = [PROGRAM, COMPANION]
MAN_PAGES = {PROGRAM: "usr/share/man/man1/tankora.1.gz", COMPANION: "usr/share/man/man1/tankora-cli.1.gz"}
COMPLETION = "usr/share/bash-completion/completions/tankora-cli"
EXPECTED_FILES = [PROGRAM, COMPANION, DESKTOP, "usr/share/icons/hicolor/scalable/apps/tankora.svg", METAINFO,
                  COPYRIGHT, CHANGELOG, COMPLETION] + list(MAN_PAGES.values())
# Each wanted dependency, as alternatives any one of which must be named.
EXPECTED_DEPENDS = [("libqt6core6",), ("libqt6gui6",), ("libqt6widgets6",), ("libqt6svg6",), ("qt6-qpa-plugins",),
                    ("qt6-translations-l10n",), ("fonts-wqy-microhei", "fonts-noto-cjk")]
LICENSE = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "LICENSE")


def words(text):
    """A licence text's words, whatever its line breaks and the copyright file's " ." lines."""
    return [word for word in text.split() if word != "."]


def check_copyright(text, failures):
    if not text.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"):
        failures.append("the copyright file is not in Debian's machine-readable format")
    with open(LICENSE, encoding="utf-8") as file:
        licence = file.read()
    if "MIT License" not in licence:
        failures.append("LICENSE is not the MIT licence")
    # The grant, from "Permission is hereby granted" to the end, word for word.
    grant = words(licence[licence.find("Permission"):])
    if not grant or " ".join(grant) not in " ".join(words(text)):
        failures.append("the copyright file does not carry the licence of LICENSE")
    if "License: Expat" not in text:
        failures.append("the copyright file does not name the licence (Expat, Debian's name for MIT)")


def check_changelog(data, version, failures):
    try:
        text = gzip.decompress(data).decode("utf-8")
    except (OSError, UnicodeDecodeError) as error:
        failures.append(f"the changelog is not gzip-compressed UTF-8: {error}")
        return
    if not text.startswith(f"tankora ({version}) "):
        failures.append(f"the changelog does not start with version {version}: {text[:40]!r}")
    if not re.search(r"^ -- .+ <.+>  \w{3}, \d{1,2} \w{3} \d{4} \d\d:\d\d:\d\d [+-]\d{4}$", text, re.M):
        failures.append("the changelog has no signature line")


def run(args, env=None):
    """Standard output and exit status of a program, standard error dropped."""
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    return done.stdout.decode("utf-8", errors="replace"), done.returncode


def help_text(program, *command):
    text, status = run([program, *command, "--help"], env={"PATH": "/usr/bin:/bin"})
    return text if status == 0 else ""


def help_entries(text):
    """The options (or commands) and their descriptions a help text lists, as (names, description)."""
    entries = []
    pending = None  # a name too wide for its column: the description is on the next line
    for line in text.splitlines():
        if pending is not None and re.match(r"^ {4,}\S", line):
            entries.append((pending, line.strip()))
            pending = None
            continue
        pending = None
        match = re.match(r"^  (\S.*?) {2,}(\S.*)$", line)
        if match:
            entries.append((match.group(1), match.group(2)))
        elif re.match(r"^  \S", line):
            pending = line.strip()
    return entries


def man_text(data):
    """A manual page's roff as plain text: escaped hyphens as hyphens, quotes as quotes."""
    text = gzip.decompress(data).decode("utf-8")
    return text.replace("\\-", "-").replace("\\(dq", '"')


def check_man_page(tree, program, failures):
    """The page is gzip'd UTF-8 roff that groff sets without a warning, man finds it in
    the package's tree, and every option and command the program's help lists stands in
    it with the help's own words."""
    page = os.path.join(tree, MAN_PAGES[program])
    name = os.path.basename(program)
    if not os.path.exists(page):
        return
    with open(page, "rb") as file:
        data = file.read()
    try:
        text = man_text(data)
    except (OSError, UnicodeDecodeError) as error:
        failures.append(f"the manual page of {name} is not gzip-compressed UTF-8: {error}")
        return
    if shutil.which("groff"):
        warned = subprocess.run(["groff", "-k", "-man", "-Tutf8", "-ww", "-Wbreak", "-z"], input=gzip.decompress(data),
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env={"LC_ALL": "C.UTF-8",
                                                                                       "PATH": "/usr/bin:/bin"})
        if warned.returncode != 0 or warned.stderr:
            failures.append(f"groff warns on the manual page of {name}: {warned.stderr.decode(errors='replace')[:300]}")
    if shutil.which("man"):
        environment = {"MANPATH": os.path.join(tree, "usr/share/man"), "PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8",
                       "MANWIDTH": "80"}
        found, status = run(["man", "-w", name], env=environment)
        if status != 0 or os.path.realpath(found.strip()) != os.path.realpath(page):
            failures.append(f"man -w {name} finds {found.strip()!r}, not the package's page")
        shown, status = run(["man", "-P", "cat", name], env=environment)
        if status != 0 or name.upper() not in shown:
            failures.append(f"man {name} does not show the page (status {status})")
    commands = [()]
    if program == COMPANION:
        commands += [(command,) for command, _ in help_entries(help_text(os.path.join(tree, program)))
                     if not command.startswith("-")]
    for command in commands:
        helped = help_text(os.path.join(tree, program), *command)
        if not helped:
            failures.append(f"{name} {' '.join(command)} --help failed")
            continue
        for names, description in help_entries(helped):
            for option in re.findall(r"--?[a-z][a-z-]*", names.split()[0]) or [names.split()[0]]:
                if option not in text:
                    failures.append(f"the manual page of {name} does not name {option}")
            if description not in text:
                failures.append(f"the manual page of {name} does not quote the help's {description!r}")


def completions(script, line):
    """What the bash completion offers for a command line, the cursor at its end."""
    code = ('source "$1"; read -ra COMP_WORDS <<< "$2"; [[ $2 == *" " ]] && COMP_WORDS+=(""); '
            'COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _tankora_cli; printf "%s\\n" "${COMPREPLY[@]}"')
    offered, _ = run(["bash", "-c", code, "bash", script, line])
    return set(offered.split())


def check_completion(tree, failures):
    """The completion offers the companion's commands, each command's options as its help
    lists them, the words an option takes, and file names for the file to import."""
    script = os.path.join(tree, COMPLETION)
    companion = os.path.join(tree, COMPANION)
    if not os.path.exists(script) or not os.path.exists(companion) or not shutil.which("bash"):
        return
    commands = [command for command, _ in help_entries(help_text(companion)) if not command.startswith("-")]
    if set(commands) != {"import", "export", "list", "stats", "backups", "restore", "sort"}:
        failures.append(f"the companion's help lists the commands {commands}")
    missing = set(commands) - completions(script, "tankora-cli ")
    if missing:
        failures.append(f"the completion does not offer the commands {sorted(missing)}")
    for command in [None] + commands:
        helped = help_text(companion, *([command] if command else []))
        options = {option for names, _ in help_entries(helped)
                   for option in re.findall(r"--?[a-z][a-z-]*", names.split()[0])}
        line = f"tankora-cli {command} -" if command else "tankora-cli -"
        missing = options - completions(script, line)
        if missing:
            failures.append(f"the completion does not offer {sorted(missing)} after {line!r}")
    for line, words in (("tankora-cli import --distance-unit ", {"km", "mi"}),
                        ("tankora-cli import --volume-unit ", {"l", "usgal", "ukgal"}),
                        ("tankora-cli import --format ", {"acar", "drivvo", "fuelio", "fuelly", "lubelogger",
                                                          "spritmonitor", "xiaoxiong", "sheet", "tankora"})):
        if completions(script, line) != words:
            failures.append(f"the completion offers {sorted(completions(script, line))} after {line!r}")
    offered = completions(script, f"tankora-cli import {os.path.join(tree, 'usr/bin/tankora-c')}")
    if offered != {companion}:
        failures.append(f"the completion does not complete file names: {sorted(offered)}")


def output(*args):
    return subprocess.run(args, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE).stdout.decode()


def main():
    build = os.path.abspath(sys.argv[1])
    failures = []
    work = tempfile.mkdtemp(prefix="tankora-package-")
    try:
        result = subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"),
                                 "-B", work], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if result.returncode != 0:
            print(result.stdout.decode(errors="replace"), file=sys.stderr)
            print("FAILED: cpack could not build the package", file=sys.stderr)
            return 1
        debs = [name for name in os.listdir(work) if name.endswith(".deb")]
        if len(debs) != 1:
            print(f"FAILED: cpack made {debs}, not one .deb", file=sys.stderr)
            return 1
        deb = os.path.join(work, debs[0])

        fields = {key: output("dpkg-deb", "-f", deb, key).strip() for key in ("Package", "Version", "Depends")}
        if fields["Package"] != "tankora":
            failures.append(f"package name {fields['Package']!r}")
        if not re.fullmatch(r"\d+\.\d+(\.\d+)?", fields["Version"]):
            failures.append(f"version {fields['Version']!r}")
        named = {re.split(r"[\s(]", alternative.strip())[0]
                 for relation in fields["Depends"].split(",") for alternative in relation.split("|")}
        for alternatives in EXPECTED_DEPENDS:
            if not named.intersection(alternatives):
                failures.append(f"Depends names none of {alternatives}: {fields['Depends']}")

        listing = output("dpkg-deb", "-c", deb)
        shipped = {line.split()[-1].lstrip("./").rstrip("/"): line.split()[0] for line in listing.splitlines()}
        for path in EXPECTED_FILES:
            if path not in shipped:
                failures.append(f"the package lacks /{path}")
        for program in PROGRAMS:
            if shipped.get(program, "").count("x") < 3:
                failures.append(f"/{program} is not executable: {shipped.get(program)}")

        tree = os.path.join(work, "tree")
        output("dpkg-deb", "-x", deb, tree)
        for program in PROGRAMS:
            if os.path.exists(os.path.join(tree, program)) and "not stripped" in output("file", os.path.join(tree, program)):
                failures.append(f"/{program} is not stripped")
        # The companion runs on its own: its help needs no display.
        companion = os.path.join(tree, COMPANION)
        if os.path.exists(companion):
            helped = subprocess.run([companion, "--help"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    env={"PATH": "/usr/bin:/bin"})
            if helped.returncode != 0 or b"import" not in helped.stdout:
                failures.append(f"/{COMPANION} --help failed: {helped.returncode}")
        for program in PROGRAMS:
            check_man_page(tree, program, failures)
        check_completion(tree, failures)
        if os.path.exists(os.path.join(tree, DESKTOP)):
            entry = configparser.ConfigParser(interpolation=None)
            entry.optionxform = str
            entry.read(os.path.join(tree, DESKTOP), encoding="utf-8")
            section = entry["Desktop Entry"]
            command = section.get("Exec", "").split()[0] if section.get("Exec") else ""
            if not os.path.exists(os.path.join(tree, "usr/bin", command)):
                failures.append(f"the desktop entry starts {command!r}, which the package does not hold")
            icon = section.get("Icon", "")
            icons = os.path.join(tree, "usr/share/icons/hicolor")
            if not any(name.startswith(icon + ".") for _, _, names in os.walk(icons) for name in names):
                failures.append(f"the desktop entry's icon {icon!r} is not in the package")
        for path in (COPYRIGHT, CHANGELOG):
            mode = shipped.get(path, "")
            if mode and mode != "-rw-r--r--":
                failures.append(f"/{path} has mode {mode}")
        if os.path.exists(os.path.join(tree, COPYRIGHT)):
            with open(os.path.join(tree, COPYRIGHT), encoding="utf-8") as file:
                check_copyright(file.read(), failures)
        if os.path.exists(os.path.join(tree, CHANGELOG)):
            with open(os.path.join(tree, CHANGELOG), "rb") as file:
                check_changelog(file.read(), fields["Version"], failures)
        if os.path.exists(os.path.join(tree, METAINFO)):
            launchable = ElementTree.parse(os.path.join(tree, METAINFO)).getroot().find("launchable")
            if launchable is None or launchable.text != os.path.basename(DESKTOP):
                failures.append("the metainfo does not launch the packaged desktop entry")
            licence = ElementTree.parse(os.path.join(tree, METAINFO)).getroot().find("project_license")
            if licence is None or licence.text != "MIT":
                failures.append("the metainfo's project licence is not MIT, the licence of LICENSE")
    finally:
        shutil.rmtree(work, ignore_errors=True)

    for failure in failures:
        print(f"FAILED: {failure}", file=sys.stderr)
    if not failures:
        print("package: files, desktop entry, Depends, licence, changelog, manual pages and completion as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
