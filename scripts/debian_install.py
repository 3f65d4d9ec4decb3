"""Debian packages that the scripts need at run time, installed with apt-get
when they are missing: gnuplot for bode.py's picture, numpy for poles.py.

`apt_install` installs a package (through `sudo -n` when not root).
`import_numpy` finds numpy: in the running Python, else in Debian's own
(/usr/bin/python3, where the package python3-numpy puts it), installing
that package first when allowed; when numpy is only in Debian's Python the
script starts again under it, with the same arguments.
"""

import importlib
import os
import shutil
import subprocess
import sys

DEBIAN_PYTHON = "/usr/bin/python3"
# Set for a script started again under Debian's Python, so that it does so
# once only.
RESTARTED = "SYMEXP_SCRIPT_RESTARTED"


def apt_install(script, what, package, present):
    """Installs the package with apt-get; True when present() holds after."""
    if not shutil.which("apt-get"):
        return False
    prefix = [] if os.geteuid() == 0 else ["sudo", "-n"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    print("%s: installing %s with apt-get" % (script, what), file=sys.stderr)
    install = ["apt-get", "install", "-y", "--no-install-recommends", package]
    for command in (install, ["apt-get", "update"], install):
        if present():
            break
        subprocess.run(prefix + command, env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    return present()


def running_debian_python():
    return os.path.realpath(sys.executable) == os.path.realpath(DEBIAN_PYTHON)


def debian_numpy():
    """True when Debian's Python can import numpy."""
    if not os.path.exists(DEBIAN_PYTHON):
        return False
    return subprocess.run([DEBIAN_PYTHON, "-c", "import numpy"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def import_numpy(script, may_install, hint):
    """The numpy module, or the end of the script with a message, to which
    hint adds how the script would have installed it."""
    try:
        return importlib.import_module("numpy")
    except ImportError:
        pass
    if not debian_numpy() and may_install:
        apt_install(script, "numpy", "python3-numpy", debian_numpy)
    if debian_numpy():
        if running_debian_python():
            importlib.invalidate_caches()
            return importlib.import_module("numpy")
        if not os.environ.get(RESTARTED):
            os.environ[RESTARTED] = "1"
            sys.stdout.flush()
            os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON, os.path.realpath(sys.argv[0])] + sys.argv[1:])
    sys.exit("%s: numpy is missing; install the Debian package python3-numpy%s" %
             (script, "" if may_install else hint))
