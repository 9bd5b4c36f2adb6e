#!/usr/bin/env python3
"""Lays out the relink kit of a statically linked Qt program of the Windows
build: its own object code, the exact link command of the build with Qt's
install prefix made a parameter, the licence texts and a French read-me. Qt is
LGPL; with this kit a customer can link the program again against a Qt they
changed or rebuilt.

    make_relink_kit.py TARGET_BUILD_DIR TARGET QT_DIR DEST

Reads the link command that CMake's Makefile generator wrote for TARGET
(CMakeFiles/TARGET.dir/link.txt, with its response files). Files of the build
tree are copied into DEST/obj, files under QT_DIR become "$QT_DIR/...", system
libraries stay as they are.
"""
import os
import shlex
import shutil
import sys
from pathlib import Path

LICENCES = ["/usr/share/common-licenses/LGPL-3", "/usr/share/common-licenses/GPL-3"]

README = """Vellora_Config.exe - kit de réédition des liens
================================================

Vellora_Config.exe contient la bibliothèque Qt {qt_version} liée de façon
statique. Qt est distribuée sous la licence GNU LGPL version 3 (textes joints :
LGPL-3 et GPL-3). Ce dossier vous permet de lier à nouveau le programme avec une
version de Qt que vous avez modifiée ou reconstruite.

Contenu
  obj/      le code objet du programme (bibliothèques statiques et objets)
  link.sh   la commande d'édition des liens utilisée pour la version livrée

Utilisation (sur Linux, avec le compilateur croisé mingw-w64 de Debian 12,
paquet g++-mingw-w64-x86-64-posix) :
  1. Construisez Qt {qt_version} (module qtbase) en bibliothèques statiques pour
     Windows 64 bits avec les mêmes options que la version livrée (liste dans
     le fichier qt-options.txt).
  2. Lancez : ./link.sh /chemin/vers/votre/qt
  3. Le nouveau programme est écrit dans ce dossier : Vellora_Config.exe.

La source de Qt utilisée est le paquet source Debian qt6-base {qt_version}.
"""


def expand_response_files(tokens, cwd):
    out = []
    for t in tokens:
        if t.startswith("@"):
            out.extend(shlex.split((cwd / t[1:]).read_text()))
        else:
            out.append(t)
    return out


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    cwd, target, qt_dir, dest = Path(sys.argv[1]), sys.argv[2], Path(sys.argv[3]).resolve(), Path(sys.argv[4])
    link_txt = cwd / "CMakeFiles" / f"{target}.dir" / "link.txt"
    if not link_txt.is_file():
        sys.exit(f"make_relink_kit.py: {link_txt} is missing (the kit needs CMake's Makefile generator)")
    lines = [l for l in link_txt.read_text().splitlines() if l.strip()]
    # The last line links; the ones before it gather the objects into objects.a.
    tokens = expand_response_files(shlex.split(lines[-1]), cwd)
    build_root = cwd.resolve()
    while not (build_root / "CMakeCache.txt").is_file():
        if build_root.parent == build_root:
            sys.exit(f"make_relink_kit.py: {cwd} is not inside a CMake build folder")
        build_root = build_root.parent

    shutil.rmtree(dest, ignore_errors=True)
    (dest / "obj").mkdir(parents=True)
    command = [Path(tokens[0]).name]
    copied = {}
    skip_next = False
    for t in tokens[1:]:
        if skip_next:
            skip_next = False
            command.append("../" + t)  # the program, beside link.sh
            continue
        if t == "-o":
            command.append(t)
            skip_next = True
            continue
        if t.startswith("-Wl,--out-implib"):
            continue  # no import library is wanted for a program
        path = Path(t) if os.path.isabs(t) else cwd / t
        if t.startswith("-") or not path.is_file():
            command.append(t)
            continue
        real = path.resolve()
        if real.is_relative_to(qt_dir):
            command.append('"$QT_DIR"/' + shlex.quote(str(real.relative_to(qt_dir))))
        elif real.is_relative_to(build_root):
            name = real.name if real.name != "objects.a" else f"{target}_objects.a"
            if copied.setdefault(name, real) != real:
                sys.exit(f"make_relink_kit.py: two files named {name}")
            shutil.copy2(real, dest / "obj" / name)
            command.append(shlex.quote(name))
        else:
            command.append(shlex.quote(t))

    script = dest / "link.sh"
    script.write_text(
        "#!/bin/sh\n"
        "# Lie Vellora_Config.exe avec la Qt statique installée dans le dossier donné.\n"
        "set -e\n"
        'QT_DIR=${1:?"usage : ./link.sh DOSSIER_QT"}\n'
        'cd "$(dirname "$0")/obj"\n' + " ".join(command) + "\n")
    script.chmod(0o755)

    stamp = qt_dir / ".vellora-built"
    stamp_lines = stamp.read_text().splitlines() if stamp.is_file() else []
    qt_version = next((l.split()[1] for l in stamp_lines if l.startswith("qt6-base ")), "6")
    (dest / "qt-options.txt").write_text("\n".join(stamp_lines) + "\n")
    (dest / "LISEZMOI.txt").write_text(README.format(qt_version=qt_version))
    for licence in LICENCES:
        shutil.copy2(licence, dest / Path(licence).name)
    print(f"relink kit in {dest}: {len(copied)} object files")


if __name__ == "__main__":
    main()
