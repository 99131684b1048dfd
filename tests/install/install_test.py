#!/usr/bin/env python3
"""What a player gets from installing the game, checked in a scratch root.

  files  `cmake --install BUILD --prefix /usr` with DESTDIR set
  deb    `cpack -G DEB` in BUILD, the package's fields, and its files
         unpacked with dpkg-deb

Both roots must hold the programs in /usr/games (working: --version), the
window edition, the sound module, the network module and the game server's
game process where the terminal program finds them (--window reaches the
window edition; only the window and sound helpers link SDL, and only the
network module OpenSSL), the
manual page in section 6, a valid desktop entry that starts the window
edition, and the icons of every size of the hicolor theme; and the game
server, which finds its game program and the page's files where they are
installed and runs a game, with its manual page and a systemd unit that
runs it sandboxed (checked with systemd-analyze verify when it is there,
and its settings read in any case).

Usage: install_test.py files|deb BUILD-DIR
Exit status 77: the Debian packaging tools are not installed.
"""
import configparser
import gzip
import http.client
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
FILES = [
    "usr/games/quelmordanix",
    "usr/games/qmx-sim",
    "usr/libexec/quelmordanix/quelmordanix-window",
    "usr/libexec/quelmordanix/quelmordanix-audio.so",
    "usr/libexec/quelmordanix/quelmordanix-remote",
    "usr/libexec/quelmordanix/quelmordanix-net.so",
    "usr/share/man/man6/quelmordanix.6.gz",
    "usr/share/man/man6/qmx-sim.6.gz",
    "usr/games/quelmordanix-server",
    "usr/share/man/man6/quelmordanix-server.6.gz",
    "usr/lib/systemd/system/quelmordanix-server.service",
    "usr/share/applications/quelmordanix.desktop",
    "usr/share/doc/quelmordanix/README.md",
    "usr/share/doc/quelmordanix/FIDELITY.md",
    "usr/share/doc/quelmordanix/changelog.gz",
    "usr/share/doc/quelmordanix/copyright",
] + ["usr/share/icons/hicolor/%dx%d/apps/quelmordanix.png" % (s, s) for s in ICON_SIZES]


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", "%s is not a PNG file" % path
    return struct.unpack(">II", head[16:24])


def unit_settings(path):
    """{section: {key: [values]}} of a systemd unit, keys repeated as they may be."""
    settings, section = {}, None
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith(("#", ";")):
                continue
            if line.startswith("[") and line.endswith("]"):
                section = settings.setdefault(line[1:-1], {})
                continue
            key, _, value = line.partition("=")
            section.setdefault(key.strip(), []).append(value.strip())
    return settings


def check_unit(root):
    """The service's unit: verified by systemd where it can be, and its sandbox read."""
    problems = []
    path = os.path.join(root, "usr/lib/systemd/system/quelmordanix-server.service")
    service = unit_settings(path).get("Service", {})
    start = service.get("ExecStart", [""])[0].split()
    if not start or start[0] != "/usr/games/quelmordanix-server" or "--data=%S/quelmordanix-server" not in start:
        problems.append("the unit starts %r" % start)
    wanted = {"DynamicUser": "yes", "StateDirectory": "quelmordanix-server", "ProtectSystem": "strict",
              "NoNewPrivileges": "yes", "PrivateTmp": "yes", "ProtectHome": "yes", "KillMode": "mixed",
              "CapabilityBoundingSet": ""}
    for key, value in wanted.items():
        if service.get(key) != [value]:
            problems.append("the unit's %s is %r, not %r" % (key, service.get(key), value))
    if "HUP" not in " ".join(service.get("ExecReload", [])):
        problems.append("the unit's reload sends no SIGHUP")
    if shutil.which("systemd-analyze"):
        # The root holds the package alone: the system's kill, which the
        # unit's reload names, is put beside it.
        os.makedirs(os.path.join(root, "bin"), exist_ok=True)
        shutil.copy(shutil.which("kill") or "/bin/kill", os.path.join(root, "bin/kill"))
        verified = subprocess.run(["systemd-analyze", "verify", "--root=" + root, "--recursive-errors=no",
                                   "--man=no", "quelmordanix-server.service"], capture_output=True, text=True)
        if verified.returncode != 0 or verified.stdout.strip() or verified.stderr.strip():
            problems.append("systemd-analyze verify: %s%s" % (verified.stdout, verified.stderr))
    return problems


def check_server(root):
    """The installed server on its own: --help, and a game run with the
    installed game program and page."""
    problems = []
    server = os.path.join(root, "usr/games/quelmordanix-server")
    usage = subprocess.run([server, "--help"], capture_output=True, text=True).stdout
    for option in ("--tls-cert", "--public-url", "--log", "--max-frame", "--max-request", "--max-keys-per-second",
                   "--max-connections-per-address", "--max-games", "--max-game-files", "--max-game-bytes",
                   "--send-timeout"):
        if option not in usage:
            problems.append("quelmordanix-server --help says nothing of " + option)
    with gzip.open(os.path.join(root, "usr/share/man/man6/quelmordanix-server.6.gz"), "rt") as page:
        text = page.read()
    if not text.startswith(".TH QUELMORDANIX-SERVER 6"):
        problems.append("the server's manual page is not in section 6")
    for option in ("tls\-cert", "max\-games", "max\-game\-bytes", "SIGHUP"):
        if option not in text:
            problems.append("the server's manual page says nothing of " + option)

    web = os.path.join(root, "usr/share/quelmordanix/web")
    os.makedirs(web, exist_ok=True)
    with open(os.path.join(web, "index.html"), "w") as f:
        f.write("<title>the installed page</title>")
    data = tempfile.mkdtemp(prefix="qmx-install-server-")
    process = subprocess.Popen([server, "--listen", "127.0.0.1:0", "--data", data], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    try:
        line = process.stdout.readline()
        found = re.fullmatch(r"quelmordanix-server: listening on http://127\.0\.0\.1:(\d+)/\n", line)
        if not found:
            return problems + ["the installed server did not start: %r" % line]
        port = int(found.group(1))

        def request(method, path, token=None):
            connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
            connection.request(method, path, headers={"Authorization": "Bearer " + token} if token else {})
            answer = connection.getresponse()
            result = answer.status, answer.read()
            connection.close()
            return result

        status, body = request("POST", "/api/games")
        game = json.loads(body) if status == 201 else {}
        if status != 201:
            return problems + ["the installed server made no game: %d %r" % (status, body)]
        status, body = request("GET", "/game/" + game["game"])
        if status != 200 or b"the installed page" not in body:
            problems.append("the installed server does not serve the installed page: %d" % status)
        for _ in range(600):  # the game's program, started from libexec, has its journal
            if os.path.exists(os.path.join(data, "games", game["game"], "journal.qmj")):
                break
            time.sleep(0.05)
        else:
            problems.append("the installed game program never ran:\n" + open(os.path.join(
                data, "games", game["game"], "game.log")).read())
    finally:
        process.send_signal(signal.SIGTERM)
        try:
            if process.wait(timeout=30) != 0:
                problems.append("the installed server ended with %d: %s" % (process.returncode,
                                                                             process.stderr.read()))
        except subprocess.TimeoutExpired:
            process.kill()
            problems.append("the installed server did not stop on SIGTERM")
        shutil.rmtree(data, ignore_errors=True)
        shutil.rmtree(web, ignore_errors=True)
    return problems


def check_root(root):
    problems = []
    for name in FILES:
        if not os.path.isfile(os.path.join(root, name)):
            problems.append("missing: /" + name)
    if problems:
        return problems

    for program in ("quelmordanix", "qmx-sim", "quelmordanix-server"):
        if not os.access(os.path.join(root, "usr/games", program), os.X_OK):
            problems.append("/usr/games/%s is not executable" % program)
    version = subprocess.run([os.path.join(root, "usr/games/quelmordanix"), "--version"], capture_output=True,
                             text=True)
    if version.returncode != 0 or not version.stdout.startswith("quelmordanix "):
        problems.append("quelmordanix --version: %r %r" % (version.stdout, version.stderr))

    # --window hands over to the installed window edition, which, with no
    # display to open a window on, says so.
    headless = {name: value for name, value in os.environ.items() if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
    window = subprocess.run([os.path.join(root, "usr/games/quelmordanix"), "--window"], capture_output=True, text=True,
                            stdin=subprocess.DEVNULL, env=dict(headless, SDL_VIDEODRIVER="x11"), timeout=60)
    if window.returncode != 1 or "cannot open a window" not in window.stderr:
        problems.append("quelmordanix --window without a display: %d %r" % (window.returncode, window.stderr))
    # The terminal program carries no SDL library, nor OpenSSL: the sound
    # module and the network module do.
    for program, library, wanted in (("usr/games/quelmordanix", "libSDL2", False),
                                     ("usr/libexec/quelmordanix/quelmordanix-audio.so", "libSDL2", True),
                                     ("usr/games/quelmordanix", "libssl", False),
                                     ("usr/libexec/quelmordanix/quelmordanix-net.so", "libssl", True)):
        libraries = subprocess.run(["ldd", os.path.join(root, program)], capture_output=True, text=True).stdout
        if (library in libraries) != wanted:
            problems.append("/%s %s %s" % (program, "does not link" if wanted else "links", library))
    # The game server's game process has neither a window nor a terminal.
    remote = os.path.join(root, "usr/libexec/quelmordanix/quelmordanix-remote")
    libraries = subprocess.run(["ldd", remote], capture_output=True, text=True).stdout
    if "libSDL2" in libraries or "curses" in libraries:
        problems.append("/usr/libexec/quelmordanix/quelmordanix-remote links SDL2 or curses")
    version = subprocess.run([remote, "--version"], capture_output=True, text=True)
    if version.returncode != 0 or not version.stdout.startswith("quelmordanix-remote "):
        problems.append("quelmordanix-remote --version: %r %r" % (version.stdout, version.stderr))

    with gzip.open(os.path.join(root, "usr/share/man/man6/quelmordanix.6.gz"), "rt") as page:
        if not page.readline().startswith(".TH QUELMORDANIX 6"):
            problems.append("the manual page is not the game's, in section 6")

    desktop = os.path.join(root, "usr/share/applications/quelmordanix.desktop")
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(desktop)
    fields = entry["Desktop Entry"]
    if fields.get("Exec") != "quelmordanix --window":
        problems.append("the desktop entry starts %r" % fields.get("Exec"))
    if not {"Game", "StrategyGame"} <= set(fields.get("Categories", "").split(";")):
        problems.append("the desktop entry's categories: %r" % fields.get("Categories"))
    if fields.get("Icon") != "quelmordanix":
        problems.append("the desktop entry's icon: %r" % fields.get("Icon"))
    if shutil.which("desktop-file-validate"):
        check = subprocess.run(["desktop-file-validate", desktop], capture_output=True, text=True)
        if check.returncode != 0 or check.stdout.strip():
            problems.append("desktop-file-validate: " + check.stdout + check.stderr)

    for size in ICON_SIZES:
        path = os.path.join(root, "usr/share/icons/hicolor/%dx%d/apps/quelmordanix.png" % (size, size))
        if png_size(path) != (size, size):
            problems.append("the %d-pixel icon is %d x %d" % ((size,) + png_size(path)))
    return problems + check_server(root) + check_unit(root)


def install_files(build, scratch):
    root = os.path.join(scratch, "root")
    subprocess.run(["cmake", "--install", build, "--prefix", "/usr"], check=True, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, DESTDIR=root))
    return check_root(root)


def install_deb(build, scratch):
    if not (shutil.which("dpkg-deb") and shutil.which("dpkg-shlibdeps")):
        sys.exit(77)
    subprocess.run(["cpack", "-G", "DEB", "-B", scratch], cwd=build, check=True, stdout=subprocess.DEVNULL)
    packages = [name for name in os.listdir(scratch) if name.endswith(".deb")]
    if len(packages) != 1:
        return ["cpack made %r" % packages]
    deb = os.path.join(scratch, packages[0])

    def field(name):
        return subprocess.run(["dpkg-deb", "-f", deb, name], check=True, capture_output=True,
                              text=True).stdout.strip()

    problems = []
    if field("Package") != "quelmordanix" or field("Section") != "games":
        problems.append("package %r in section %r" % (field("Package"), field("Section")))
    depends = [d.split()[0] for d in field("Depends").split(",")]
    for needed in ("libc6", "libstdc++6", "libncursesw6", "libssl3"):
        if needed not in depends:
            problems.append("Depends lacks %s: %s" % (needed, field("Depends")))
    root = os.path.join(scratch, "root")
    subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
    return problems + check_root(root)


def main():
    way, build = sys.argv[1], os.path.abspath(sys.argv[2])
    scratch = tempfile.mkdtemp(prefix="qmx-install-")
    try:
        problems = {"files": install_files, "deb": install_deb}[way](build, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
