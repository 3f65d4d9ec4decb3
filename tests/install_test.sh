#!/usr/bin/env bash
# Installs the build into scratch prefixes, once through --prefix and once
# staged through DESTDIR, and checks that the installed programs run the
# installed example with the installed settings, and that the installed
# manual pages render without warnings, and that the installed scripts run
# the chain from a netlist.
#   install_test.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail

build=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"

fail() { echo "install test: $*" >&2; exit 1; }

# Everything a user is promised, relative to the prefix.
check_tree() {
  local root=$1
  for f in bin/symexp bin/expcalc bin/cir2mat bin/symterms share/man/man1/symexp.1 \
           share/man/man1/expcalc.1 share/man/man1/cir2mat.1 \
           share/symexp/templates/setup.sym share/symexp/templates/setup.cal \
           share/symexp/examples/example.mat share/symexp/examples/setup.sym \
           share/symexp/examples/setup.cal share/symexp/examples/rc-ladder/ladder.mat \
           share/symexp/examples/mesh/setup.sym share/symexp/examples/ua741/ua741.cir \
           share/symexp/bode.py share/symexp/poles.py share/symexp/netlist_chain.py \
           share/symexp/expcalc_sweep.py share/symexp/debian_install.py \
           share/symexp/formula.py share/symexp/powers_file.py share/symexp/symformula.py \
           share/symexp/dominant.py; do
    [ -f "$root/$f" ] || fail "$root/$f was not installed"
  done
  [ -x "$root/bin/symexp" ] && [ -x "$root/bin/expcalc" ] && [ -x "$root/bin/cir2mat" ] &&
    [ -x "$root/bin/symterms" ] && [ -x "$root/share/symexp/bode.py" ] &&
    [ -x "$root/share/symexp/poles.py" ] && [ -x "$root/share/symexp/formula.py" ] ||
    fail "programs not executable"
}

# The prefix given on the command line.
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
check_tree "$prefix"

# A package build: the prefix as it will be, the files under DESTDIR and
# nowhere else.
staged=/opt/symexp-install-test-$$
DESTDIR=$scratch/stage cmake --install "$build" --prefix "$staged" >/dev/null
check_tree "$scratch/stage$staged"
[ ! -e "$staged" ] || fail "files went to $staged, not under DESTDIR"

# The installed programs on the installed first example.
run=$scratch/run
mkdir -p "$run"
cp "$prefix/share/symexp/examples/example.mat" "$prefix/share/symexp/examples/setup.sym" \
   "$prefix/share/symexp/examples/setup.cal" "$run/"
cd "$run"
export PATH=$prefix/bin:$PATH
printf 'example.mat\n' | symexp > symexp.console || fail "symexp failed: $(cat symexp.console)"
grep -q 'a11\*a22-a12\*a21' example.out || fail "no determinant in example.out"
printf 'example.out\n' | expcalc > expcalc.console || fail "expcalc failed: $(cat expcalc.console)"
tr -d '\r' < example.clc > clc.txt
for line in 'det= 5.00000e+00' 'x1= 1.80000e+00' 'x2= 1.40000e+00'; do
  grep -q "^$line" clc.txt || fail "example.clc lacks '$line': $(cat clc.txt)"
done

# The installed netlist translator on an installed example.
cp "$prefix/share/symexp/examples/sallen-key/sallenkey.cir" .
cir2mat sallenkey.cir > cir2mat.console || fail "cir2mat failed: $(cat cir2mat.console)"
grep -q '^\.xout 4$' sallenkey.mat || fail "no unknown xout in sallenkey.mat"

# The installed scripts on the netlist alone, in a directory without
# setup.sym: they take the installed template's.
mkdir alone
cp sallenkey.cir alone/
share=$prefix/share/symexp
BODE_NO_INSTALL=1 python3 "$share/bode.py" alone/sallenkey.cir 'v(out)' --from 1000 --to 1000 \
  --points 1 > bode.console 2>&1 || fail "bode.py failed: $(cat bode.console)"
grep -q '^1.000000000e+03 -2.03' alone/sallenkey-bode.txt ||
  fail "bode.py: not -2.03 dB at 1 kHz: $(cat alone/sallenkey-bode.txt)"
python3 "$share/poles.py" alone/sallenkey.cir 'v(out)' > poles.console 2>&1 ||
  fail "poles.py failed: $(cat poles.console)"
grep -q 'pair  f = 1.073022e+03 Hz  Q = 0.741620' poles.console ||
  fail "poles.py: not the Sallen-Key's poles: $(cat poles.console)"
# formula.py with the dominant terms and the check over a band, which take
# all four programs: on a PATH of the prefix and the system alone, every
# program it finds is the installed one (an installed script has no build
# tree beside it to fall back on).
cp "$prefix/share/symexp/examples/miller/miller.cir" alone/
only=$prefix/bin:/usr/bin:/bin
for p in cir2mat symexp symterms expcalc; do
  [ "$(PATH=$only command -v $p)" = "$prefix/bin/$p" ] || fail "$p is not found in $prefix/bin"
done
PATH=$only FORMULA_NO_INSTALL=1 python3 "$share/formula.py" alone/miller.cir 'v(out)' \
  --error 0.1 --band 1 1e9 > formula.console 2>&1 ||
  fail "formula.py failed: $(cat formula.console)"
grep -q '^DC gain: R1·R2·gm1·gm2 = 2.000000e+04' formula.console &&
  grep -q '^band 1 Hz to 1e+09 Hz, 201 points: .*: within 10 %' formula.console ||
  fail "formula.py: not the Miller op-amp's readings: $(cat formula.console)"
rm alone/miller.cir
others=$(ls -A alone | grep -v -x -e sallenkey.cir -e sallenkey-bode.txt -e sallenkey-bode.png || true)
[ -z "$others" ] || fail "the scripts left files beside the netlist: $others"

# The installed manual pages, as man shows them.
if command -v groff >/dev/null; then
  for page in symexp expcalc cir2mat; do
    warnings=$(groff -man -ww -z -Tutf8 "$prefix/share/man/man1/$page.1" 2>&1)
    [ -z "$warnings" ] || fail "$page.1: $warnings"
  done
fi
echo "install test: both prefixes complete, examples solved and translated, scripts run"
