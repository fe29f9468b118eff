#!/usr/bin/env bash
# Runs scripts/setup.sh against stand-ins for what it asks and what it runs:
# dpkg-query and locale answer from the case's table row, id gives the row's
# user id, and apt-get, locale-gen and sudo only write down how they were
# called. PATH holds the stand-ins and a handful of real tools, and nothing
# else, so no real installer, sudo or sed can be reached. The stand-ins never
# report a missing locale to a root run: that branch edits /etc/locale.gen.
# Usage: setup_test.sh SETUP_SCRIPT
set -euo pipefail
setup=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tools=$work/tools fakes=$work/fakes with_sudo=$work/sudo
mkdir -p "$tools" "$fakes" "$with_sudo"
for t in bash grep dirname basename cat; do
  ln -s "$(command -v "$t")" "$tools/$t"
done

# dpkg-query -W -f='${Package}\t${Status}\n' PACKAGE...: the packages in
# FAKE_MISSING are unknown, as dpkg says of a package never installed.
cat > "$fakes/dpkg-query" <<'EOF'
#!/usr/bin/env bash
[ "$1 $2" = '-W -f=${Package}\t${Status}\n' ] || { echo "dpkg-query: unexpected $1 $2" >&2; exit 2; }
shift 2
status=0
for package in "$@"; do
  case " $FAKE_MISSING " in
    *" $package "*) echo "dpkg-query: no packages found matching $package" >&2; status=1 ;;
    *) printf '%s\tinstall ok installed\n' "$package" ;;
  esac
done
exit $status
EOF
cat > "$fakes/locale" <<'EOF'
#!/usr/bin/env bash
[ "$*" = "-a" ] || exit 2
echo C; echo C.utf8; [ -n "$FAKE_NO_GREEK" ] || echo el_GR.utf8; echo POSIX
EOF
cat > "$fakes/id" <<'EOF'
#!/usr/bin/env bash
[ "$*" = "-u" ] || exit 2
echo "$FAKE_UID"
EOF
for t in apt-get locale-gen; do
  printf '#!/usr/bin/env bash\necho "%s $*" >> "$FAKE_LOG"\n' "$t" > "$fakes/$t"
done
# sudo runs the command as root: here, with the stand-in id saying 0.
cat > "$with_sudo/sudo" <<'EOF'
#!/usr/bin/env bash
echo "sudo $*" >> "$FAKE_LOG"
[ "$1" = "--" ] && shift
FAKE_UID=0 exec "$@"
EOF
chmod +x "$fakes"/* "$with_sudo/sudo"

failures=0
# check NAME UID MISSING_PACKAGES GREEK_MISSING(0/1) SUDO(0/1) STATUS LOG STDERR
#   LOG: the commands run, one a line ("" for none); STDERR: the exact message.
check() {
  local name=$1 uid=$2 missing=$3 no_greek=$4 sudo=$5 want_status=$6 want_log=$7 want_err=$8
  local path=$fakes:$tools
  [ "$sudo" = 1 ] && path=$with_sudo:$path
  : > "$work/log"
  local status=0
  env -i PATH="$path" FAKE_UID="$uid" FAKE_MISSING="$missing" FAKE_LOG="$work/log" \
    FAKE_NO_GREEK="$([ "$no_greek" = 1 ] && echo 1)" \
    "$tools/bash" "$setup" > "$work/out" 2> "$work/err" || status=$?
  local log err out
  log=$(cat "$work/log") err=$(cat "$work/err") out=$(cat "$work/out")
  if [ "$status" != "$want_status" ] || [ "$log" != "$want_log" ] || [ "$err" != "$want_err" ] || [ -n "$out" ]; then
    failures=$((failures + 1))
    printf 'FAIL %s\n  status %s, want %s\n  ran:\n%s\n  want:\n%s\n  stderr:\n%s\n  want:\n%s\n  stdout:\n%s\n' \
      "$name" "$status" "$want_status" "$log" "$want_log" "$err" "$want_err" "$out"
  else
    echo "ok   $name"
  fi
}

install_two='apt-get update
apt-get install -y --no-install-recommends libgtest-dev clang'

check "all there, user: nothing to do, no root asked" \
  1000 "" 0 1 0 "" ""
check "all there, root: nothing to do" \
  0 "" 0 0 0 "" ""
check "packages and locale missing, user without sudo: names them and the command" \
  1000 "libgtest-dev clang" 1 0 1 "" \
  "setup.sh: missing packages libgtest-dev clang; locale el_GR.UTF-8
setup.sh: this needs root, and there is no sudo; as root, run: $setup"
check "locale missing, user without sudo: names it" \
  1000 "" 1 0 1 "" \
  "setup.sh: missing locale el_GR.UTF-8
setup.sh: this needs root, and there is no sudo; as root, run: $setup"
check "packages missing, user with sudo: runs itself through sudo, which installs" \
  1000 "libgtest-dev clang" 0 1 0 "sudo -- $setup
$install_two" \
  "setup.sh: missing packages libgtest-dev clang; installing with sudo
setup.sh: installing packages libgtest-dev clang"
check "packages missing, root: installs only the missing ones" \
  0 "libgtest-dev clang" 0 0 0 "$install_two" \
  "setup.sh: installing packages libgtest-dev clang"

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
