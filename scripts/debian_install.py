"""Debian packages that the scripts need at run time, installed with apt-get
when they are missing: gnuplot for bode.py's picture, numpy for poles.py,
sympy (and numpy) for formula.py.

`apt_install` installs a package (through `sudo -n` when not root).
`import_module` finds a module: in the running Python, else in Debian's own
(/usr/bin/python3, where the package python3-MODULE puts it), installing
that package first when allowed; when the module is only in Debian's Python
the script starts again under it, with the same arguments.
`import_numpy` is that for numpy.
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


def debian_has(module):
    """True when Debian's Python can import the module."""
    if not os.path.exists(DEBIAN_PYTHON):
        return False
    return subprocess.run([DEBIAN_PYTHON, "-c", "import " + module], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def import_module(script, module, may_install, hint):
    """The module, or the end of the script with a message, to which hint
    adds how the script would have installed it. The Debian package is
    python3-MODULE. Another Python than Debian's that lacks the module
    starts the script again under Debian's at once, which imports or
    installs it there: asking Debian's Python first would cost a start of
    it for nothing."""
    try:
        return importlib.import_module(module)
    except ImportError:
        pass
    package = "python3-" + module
    if (not running_debian_python() and os.path.exists(DEBIAN_PYTHON)
            and not os.environ.get(RESTARTED)):
        os.environ[RESTARTED] = "1"
        sys.stdout.flush()
        sys.stderr.flush()
        os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON, os.path.realpath(sys.argv[0])] + sys.argv[1:])

    def present():
        return debian_has(module)

    if running_debian_python() and may_install and apt_install(script, module, package, present):
        importlib.invalidate_caches()
        return importlib.import_module(module)
    sys.exit("%s: %s is missing; install the Debian package %s%s" %
             (script, module, package, "" if may_install else hint))


def import_numpy(script, may_install, hint):
    """The numpy module, or the end of the script with a message."""
    return import_module(script, "numpy", may_install, hint)
