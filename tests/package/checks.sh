# The package tests' checks: each prints what it found and counts a failure without stopping, so one
# run names every fault. Sourced by check_package and install_test.

failures=0
checks=0

pass() {
  checks=$((checks + 1))
  echo "  ok: $*"
}

fail() {
  checks=$((checks + 1))
  failures=$((failures + 1))
  echo "  FAILED: $*"
}

# check <what> <command...>: the command's success is the check's.
check() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

# check_quiet <what> <command...>: as check, showing the command's output only when it fails.
check_quiet() {
  local what=$1 output
  shift
  if output=$("$@" 2>&1); then
    pass "$what"
  else
    fail "$what:"
    sed 's/^/    /' <<<"$output"
  fi
}

# check_equal <what> <expected> <actual>
check_equal() {
  if [ "$2" = "$3" ]; then pass "$1: $3"; else fail "$1: expected '$2', found '$3'"; fi
}

# check_node <path> <type d|f|l> <mode> <owner:group>: a folder or file as the package leaves it.
check_node() {
  local path=$1 type=$2 mode=$3 owner=$4 found
  case $type in
    d) [ -d "$path" ] && [ ! -L "$path" ] || { fail "$path is not a folder"; return; } ;;
    f) [ -f "$path" ] && [ ! -L "$path" ] || { fail "$path is not a file"; return; } ;;
  esac
  found="$(stat -c '%a %U:%G' "$path")"
  check_equal "$path" "$mode $owner" "$found"
}

# check_gone <path>: nothing by that name is left, not even a dangling link.
check_gone() {
  if [ -e "$1" ] || [ -L "$1" ]; then fail "$1 is still there"; else pass "$1 is gone"; fi
}

# finish <name>: the closing line, and the status.
finish() {
  if [ "$failures" -eq 0 ]; then
    echo "$1: passed ($checks checks)"
    exit 0
  fi
  echo "$1: FAILED ($failures of $checks checks)"
  exit 1
}
