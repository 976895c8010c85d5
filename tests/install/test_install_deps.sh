#!/bin/sh
# test_install_deps.sh <install-deps.sh>
# Runs the package installer against stand-ins of dpkg-query, apt-get, sudo and
# id, with nothing else on PATH, on the machines it meets: a fresh one, a partly
# installed one, a complete one, one whose apt fails, and one without root or
# sudo, or with a sudo that cannot ask for its password; and, where sudo needs a
# password, once with a terminal to type it on (a pseudo-terminal of script(1))
# and once without. Prints "N passed, N failed".
script=$1
bash=$(command -v bash)
work=$(mktemp -d "${TMPDIR:-/tmp}/install-deps-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../support/checks.sh"
contains() {
  case "$1" in *"$2"*) echo yes ;; *) echo "no: $1" ;; esac
}

# The stand-ins use only the shell's own commands, so PATH can hold them alone.
# Their state: `installed` (one package a line), `removed` (known to dpkg but not
# installed), `asked` (what dpkg-query was asked about), `apt.log` and `sudo.log`
# (every call), `apt-fails` (install fails), `apt-ignores` (install succeeds and
# installs nothing), `update-fails`.
bin=$work/bin
mkdir -p "$bin"
cat >"$bin/dpkg-query" <<'EOF'
#!/bin/sh
has() { [ -f "$2" ] || return 1; while read -r l; do [ "$l" = "$1" ] && return 0; done <"$2"; return 1; }
status=0
for a in "$@"; do
  case "$a" in -*) continue ;; esac
  echo "$a" >>"$STATE/asked"
  if has "$a" "$STATE/installed"; then echo "$a install ok installed"
  elif has "$a" "$STATE/removed"; then echo "$a deinstall ok config-files"
  else echo "dpkg-query: no packages found matching $a" >&2; status=1
  fi
done
exit $status
EOF
cat >"$bin/apt-get" <<'EOF'
#!/bin/sh
echo "$*" >>"$STATE/apt.log"
case "$1" in
  update) [ -f "$STATE/update-fails" ] && { echo "E: update failed" >&2; exit 100; }; exit 0 ;;
  install)
    [ -f "$STATE/apt-fails" ] && { echo "E: Unable to locate package" >&2; exit 100; }
    [ -f "$STATE/apt-ignores" ] && exit 0
    shift
    for a in "$@"; do case "$a" in -*) ;; *) echo "$a" >>"$STATE/installed" ;; esac; done
    exit 0 ;;
esac
exit 0
EOF
cat >"$bin/sudo" <<'EOF'
#!/bin/sh
echo "$*" >>"$STATE/sudo.log"
# SUDO_PASSWORD: sudo needs this password until it has been typed once (then it
# remembers it, as sudo does for a while). It reads it from the terminal only:
# with -n, or where standard input is no terminal, it refuses.
if [ -n "$SUDO_PASSWORD" ] && [ ! -f "$STATE/sudo-remembers" ]; then
  [ "$1" = -n ] && { echo "sudo: a password is required" >&2; exit 1; }
  [ -t 0 ] || { echo "sudo: a terminal is required to read the password" >&2; exit 1; }
  printf '[sudo] password for tester: ' >/dev/tty
  echo asked >>"$STATE/sudo-asked"
  read -r typed || typed=
  [ "$typed" = "$SUDO_PASSWORD" ] || { echo "sudo: 1 incorrect password attempt" >&2; exit 1; }
  : >"$STATE/sudo-remembers"
fi
# SUDO_REFUSES: a password is needed and there is no terminal to ask on.
if [ -n "$SUDO_REFUSES" ]; then
  [ "$1" = -n ] && echo "sudo: a password is required" >&2 || echo "sudo: a terminal is required to read the password" >&2
  exit 1
fi
[ "$1" = -n ] && shift
# `true` is no file on this PATH, only the shell's own.
[ "$1" = true ] && exit 0
exec "$@"
EOF
cat >"$bin/id" <<'EOF'
#!/bin/sh
echo "${STANDIN_UID:-0}"
EOF
chmod +x "$bin"/*

# prepare <case> [flag files...]: a fresh state folder holding $preinstalled.
prepare() {
  STATE=$work/$1
  shift
  mkdir -p "$STATE"
  [ -n "$preinstalled" ] && printf '%s\n' $preinstalled >"$STATE/installed"
  for f in "$@"; do touch "$STATE/$f"; done
}
# go [env...]: the script on that state, with no terminal (as from an IDE or
# CI); sets $out, $err, $rc.
go() {
  env -i PATH="$bin" STATE="$STATE" "$@" "$bash" "$script" </dev/null >"$STATE/out" 2>"$STATE/err"
  rc=$?
  out=$(cat "$STATE/out")
  err=$(cat "$STATE/err")
}
# go_in_terminal <typed> [env...]: as go, with standard input a pseudo-terminal
# on which <typed> and Enter are typed.
go_in_terminal() {
  typed=$1
  shift
  printf '%s\n' "$typed" |
    GO_BIN=$bin GO_STATE=$STATE GO_ENV="$*" GO_BASH=$bash GO_SCRIPT=$script SHELL=/bin/sh \
      script -qec 'exec env -i PATH="$GO_BIN" STATE="$GO_STATE" $GO_ENV "$GO_BASH" "$GO_SCRIPT" >"$GO_STATE/out" 2>"$GO_STATE/err"' \
      /dev/null >"$STATE/terminal"
  rc=$?
  out=$(cat "$STATE/out")
  err=$(cat "$STATE/err")
}
# run <case> [env...]: both.
run() {
  prepare "$1"
  shift
  go "$@"
}
lines() { [ -f "$1" ] && wc -l <"$1" | tr -d ' ' || echo 0; }

# A fresh machine: dpkg-query knows none of them and exits 1 (the script went
# silent on that once); everything is installed in one apt call.
preinstalled=
run fresh
# It asks again after installing, to check; the list is what it asked first.
all=$(awk '!seen[$0]++' "$STATE/asked")
count=$(echo "$all" | wc -l | tr -d ' ')
check "$rc" 0 "fresh: exit status"
check "$(sed -n 1p "$STATE/apt.log")" "update -qq" "fresh: the lists are updated first"
check "$(sed -n 2p "$STATE/apt.log")" "install -y -qq --no-install-recommends $(echo $all)" "fresh: every package in one install"
check "$(contains "$out" "Installing: ")" yes "fresh: says what it installs"
check "$err" "" "fresh: nothing on stderr"
[ "$count" -gt 20 ]
check $? 0 "fresh: asks about the whole list ($count)"
check "$(lines "$STATE/sudo.log")" 0 "fresh, as root: no sudo"
# Run again on the machine it just completed: apt is not asked.
rm "$STATE/apt.log"
go
check "$rc|$(lines "$STATE/apt.log")|$out|$err" "0|0||" "fresh, run again: nothing to do"

# A partly installed machine: exactly the missing ones, in the list's order;
# a package removed with its configuration kept counts as missing.
first=$(echo "$all" | sed -n 1p)
last=$(echo "$all" | sed -n "${count}p")
removed=$(echo "$all" | sed -n 5p)
preinstalled=$(echo "$all" | sed -e 1d -e 5d -e "${count}d")
prepare partial
echo "$removed" >"$STATE/removed"
go
check "$rc" 0 "partial: exit status"
check "$(sed -n 2p "$STATE/apt.log")" "install -y -qq --no-install-recommends $first $removed $last" "partial: only the missing"
check "$out" "Installing: $first $removed $last" "partial: names them"

# A complete machine: apt is never called and nothing is printed.
preinstalled=$all
run complete
check "$rc|$out|$err" "0||" "complete: silent success"
check "$(lines "$STATE/apt.log")" 0 "complete: no apt call"

# apt-get fails: one line naming the packages and what to run, and a failure.
preinstalled=$(echo "$all" | sed -e 1d)
prepare apt-fails apt-fails
go
last_line=$(echo "$err" | grep -v '^E:')
[ "$rc" -ne 0 ]
check $? 0 "apt fails: non-zero status"
check "$(echo "$last_line" | wc -l | tr -d ' ')" 1 "apt fails: one line of its own"
check "$(contains "$last_line" "$first")" yes "apt fails: names the package"
check "$(contains "$last_line" "run: apt-get install $first")" yes "apt fails: says what to run"

# apt-get says yes but installs nothing: the check after it says so.
prepare apt-ignores apt-ignores
go
[ "$rc" -ne 0 ]
check $? 0 "apt installs nothing: non-zero status"
check "$(contains "$err" "still not installed after apt-get: $first;")" yes "apt installs nothing: names it"

# A failed update alone does not stop the install from the lists already there.
prepare update-fails update-fails
go
check "$rc|$(sed -n 2p "$STATE/apt.log")" "0|install -y -qq --no-install-recommends $first" "update fails: installs all the same"
check "$(contains "$err" "apt-get update failed")" yes "update fails: says so"

# Not root, with a sudo that needs no password (one remembered, or NOPASSWD):
# apt goes through sudo, with no terminal too.
run with-sudo STANDIN_UID=1000
check "$rc" 0 "with sudo: exit status"
check "$(grep '^apt-get' "$STATE/sudo.log")" "$(printf 'apt-get update -qq\napt-get install -y -qq --no-install-recommends %s' "$first")" "with sudo: apt through sudo"

# Not root, and sudo wants a password: on a terminal it is asked for, once, and
# the install goes on through sudo.
prepare terminal
go_in_terminal secret STANDIN_UID=1000 SUDO_PASSWORD=secret
check "$rc" 0 "terminal: exit status"
check "$(lines "$STATE/sudo-asked")" 1 "terminal: the password is asked for once"
check "$(grep -c 'password for tester' "$STATE/terminal")" 1 "terminal: the question is on the terminal"
check "$(grep '^apt-get' "$STATE/sudo.log")" "$(printf 'apt-get update -qq\napt-get install -y -qq --no-install-recommends %s' "$first")" "terminal: apt through sudo"
check "$(grep -cx "$first" "$STATE/installed")" 1 "terminal: the missing package installed"
check "$err" "" "terminal: nothing on stderr"

# A wrong password on the terminal: apt is never asked, and one line of the
# script's own says that sudo did not run and names the packages.
prepare wrong-password
go_in_terminal guess STANDIN_UID=1000 SUDO_PASSWORD=secret
own=$(echo "$err" | grep '^install-deps:')
[ "$rc" -ne 0 ]
check $? 0 "wrong password: non-zero status"
check "$(lines "$STATE/apt.log")" 0 "wrong password: no apt call"
check "$(echo "$own" | wc -l | tr -d ' ')" 1 "wrong password: one line of its own"
check "$(contains "$own" "sudo did not run")" yes "wrong password: names sudo"
check "$(contains "$own" "missing: $first")" yes "wrong password: names the package"
check "$out" "" "wrong password: does not say it installs"

# The same sudo with no terminal: it is never left waiting for a password, apt
# is not asked, and one line names sudo and what to run in a terminal.
prepare no-terminal
go STANDIN_UID=1000 SUDO_PASSWORD=secret
[ "$rc" -ne 0 ]
check $? 0 "no terminal: non-zero status"
check "$(lines "$STATE/sudo-asked")|$(lines "$STATE/apt.log")" "0|0" "no terminal: no password asked, no apt call"
check "$(echo "$err" | wc -l | tr -d ' ')" 1 "no terminal: one line"
check "$(contains "$err" "sudo could not run")" yes "no terminal: names sudo"
check "$(contains "$err" "in a terminal, run: sudo apt-get install $first")" yes "no terminal: what to run in a terminal"

# Not root, and sudo wants a password no one can type: apt is never asked, and
# one line says so, names the packages and what to run in a terminal.
run sudo-refuses STANDIN_UID=1000 SUDO_REFUSES=1
[ "$rc" -ne 0 ]
check $? 0 "sudo refuses: non-zero status"
check "$(lines "$STATE/apt.log")" 0 "sudo refuses: no apt call"
check "$(grep -c apt-get "$STATE/sudo.log")" 0 "sudo refuses: apt not tried through sudo"
check "$(echo "$err" | wc -l | tr -d ' ')" 1 "sudo refuses: one line"
check "$(contains "$err" "sudo could not run")" yes "sudo refuses: says sudo could not run"
check "$(contains "$err" "missing: $first")" yes "sudo refuses: names the package"
check "$(contains "$err" "in a terminal, run: sudo apt-get install $first")" yes "sudo refuses: what to run in a terminal"
check "$out" "" "sudo refuses: does not say it installs"

# Not root and no sudo: nothing is tried, one line says what to run as root.
rm "$bin/sudo"
run no-sudo STANDIN_UID=1000
[ "$rc" -ne 0 ]
check $? 0 "no sudo: non-zero status"
check "$(lines "$STATE/apt.log")" 0 "no sudo: no apt call"
check "$(echo "$err" | wc -l | tr -d ' ')" 1 "no sudo: one line"
check "$(contains "$err" "as root, run apt-get install $first")" yes "no sudo: what to run"

# No apt-get at all (not Debian): says which packages to install by hand.
rm "$bin/apt-get"
run no-apt
[ "$rc" -ne 0 ]
check $? 0 "no apt-get: non-zero status"
check "$(contains "$err" "install these packages by hand: $first")" yes "no apt-get: names the packages"

checks_done
