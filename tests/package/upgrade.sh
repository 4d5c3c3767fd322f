# The upgrades of install_test (sourced by it): each earlier layout of the packages, upgraded in
# each order an administrator may take, and what stays installed after each step.
#
# Up to version 0.1.0 one package "kestrin" held the engine and the manager ("single"); the last
# builds of 0.1.0 were already two packages, kestrin and kestrin-manager, of which the manager only
# recommended the engine ("split"). The orders: each package alone ("apart": the manager's first,
# which is refused, since it needs the engine of its own version and apt must not remove the
# engine for it; then the engine's, then the manager's); both in one command; and "apt upgrade"
# from a site's repository that offers both (then the manager by name where the upgrade left
# none). Whatever the order, the engine never runs beside a manager of another
# version, the configuration and the data stay, and the news of the upgrade is shown by
# apt-listchanges before the engine's package is unpacked.

# The version of both earlier layouts.
earlier_version=0.1.0

# The package files of a layout in $standins/<layout>.
standins=""

# Prints "<version>" of an installed package, or "-" for one not installed (config files alone
# count as not installed).
version_of() {
  local status
  status=$(dpkg-query -W -f='${Status} ${Version}' "$1" 2>/dev/null)
  case $status in
    "install ok installed "*) echo "${status##* }" ;;
    *) echo - ;;
  esac
}

# What an administrator finds: the two packages' versions and who owns the manager's program.
upgrade_state() {
  local owner=-
  [ -e /usr/bin/quenlo ] && owner=$(dpkg -S /usr/bin/quenlo 2>/dev/null | cut -d: -f1)
  echo "kestrin $(version_of kestrin), kestrin-manager $(version_of kestrin-manager)," \
    "quenlo ${owner:-unowned}"
}

# standins_build <folder>: the packages of both earlier layouts, made from the two under test with
# the relations of their time: "single", one kestrin holding the engine's files and the manager's
# program, desktop entry, icons, metainfo and manual page; "split", kestrin without any relation to
# the manager and kestrin-manager that recommends the kestrin of its version. Each keeps the
# engine's conffile and maintainer scripts (which, like the earlier ones, do nothing when a newer
# version replaces them), and neither carries news.
standins_build() {
  local out=$1 tree depends
  mkdir -p "$out/single" "$out/split" "$out/trees"
  # The manager's other dependencies, without the engine of its own version.
  depends=$(dpkg-deb -f "$manager_deb" Depends | sed 's/kestrin (= [^)]*), //')

  tree=$out/trees/single
  dpkg-deb -x "$engine_deb" "$tree" && dpkg-deb -x "$manager_deb" "$tree" &&
    dpkg-deb -e "$engine_deb" "$tree/DEBIAN" || return 1
  rm -rf "$tree/usr/share/doc/kestrin-manager" "$tree/usr/share/doc/kestrin/NEWS.Debian.gz" \
    "$tree/DEBIAN/md5sums"
  cat >"$tree/DEBIAN/control" <<CONTROL
Package: kestrin
Version: $earlier_version
Architecture: amd64
Maintainer: $(dpkg-deb -f "$engine_deb" Maintainer)
Depends: $(dpkg-deb -f "$engine_deb" Depends), $depends
Section: net
Priority: optional
Description: watch over the devices on a site's switching hubs
 The engine and the manager in one package, as up to version $earlier_version.
CONTROL
  dpkg-deb --root-owner-group -b "$tree" "$out/single/kestrin_${earlier_version}_amd64.deb" \
    >/dev/null || return 1

  tree=$out/trees/split-engine
  dpkg-deb -R "$engine_deb" "$tree" || return 1
  rm -f "$tree/usr/share/doc/kestrin/NEWS.Debian.gz" "$tree/DEBIAN/md5sums"
  sed -i "s/^Version: .*/Version: $earlier_version/; /^Breaks:/d" "$tree/DEBIAN/control"
  dpkg-deb --root-owner-group -b "$tree" "$out/split/kestrin_${earlier_version}_amd64.deb" \
    >/dev/null || return 1

  tree=$out/trees/split-manager
  dpkg-deb -R "$manager_deb" "$tree" || return 1
  rm -f "$tree/usr/share/doc/kestrin-manager/NEWS.Debian.gz" "$tree/DEBIAN/md5sums"
  sed -i "s/^Version: .*/Version: $earlier_version/; /^Breaks:/d; /^Replaces:/d
    s/^Depends: .*/Depends: $depends/
    s/^Recommends: .*/Recommends: kestrin (= $earlier_version), polkitd/" "$tree/DEBIAN/control"
  dpkg-deb --root-owner-group -b "$tree" \
    "$out/split/kestrin-manager_${earlier_version}_amd64.deb" >/dev/null || return 1
  rm -rf "$out/trees"
}

# A site's repository offering the two packages under test, which apt's own configuration of the
# test (apt_own_config) takes as its only source.
repository_make() {
  local repository=$work/repository
  mkdir -p "$repository"
  cp "$engine_deb" "$manager_deb" "$repository/"
  (cd "$repository" && dpkg-scanpackages . /dev/null >Packages 2>/dev/null) || return 1
  echo "deb [trusted=yes] file:$repository ./" >"$work/apt/sources.list"
  apt-get update >"$work/apt.log" 2>&1
}

# upgrade_apt <what> <apt-get arguments...>: one step, as an administrator runs it; apt-listchanges
# (where installed) writes the news into apt's output. Leaves the output in $work/apt.log and
# apt's status in $apt_status.
upgrade_apt() {
  local what=$1
  shift
  apt_status=0
  APT_LISTCHANGES_FRONTEND=text apt-get -y --no-install-recommends \
    -o Dpkg::Options::=--force-confold "$@" >"$work/apt.log" 2>&1 </dev/null || apt_status=$?
  echo "  $what: apt's status $apt_status"
}

# upgrade_step <what> <expected state> <apt-get arguments...>: a step that apt carries out.
upgrade_step() {
  local what=$1 expected=$2
  shift 2
  upgrade_apt "$what" "$@"
  if [ "$apt_status" -ne 0 ]; then
    fail "$what: apt refused it:"
    sed 's/^/    /' "$work/apt.log"
  fi
  check_equal "$what: what is installed" "$expected" "$(upgrade_state)"
}

# The news reached the administrator before the engine's package was unpacked.
upgrade_news_check() {
  if ! command -v apt-listchanges >/dev/null; then
    echo "    (apt-listchanges is not installed: nothing shows the news)"
    return
  fi
  check "apt-listchanges showed the news: upgrade both together" \
    grep -q '^ *apt install kestrin kestrin-manager$' "$work/apt.log"
}

# The manager's package alone over the earlier layout: apt refuses it for want of the engine of its
# version and removes nothing.
upgrade_manager_refused() {
  local before
  before=$(upgrade_state)
  upgrade_apt "the manager's package alone" install "$manager_deb"
  check "apt refuses it" test "$apt_status" -ne 0
  check "apt names the engine of its version" \
    grep -q "kestrin-manager : Depends: kestrin (= $version)" "$work/apt.log"
  check_equal "apt removes nothing" "" "$(grep -A1 'will be REMOVED' "$work/apt.log")"
  check_equal "what is installed stays" "$before" "$(upgrade_state)"
}

# The engine's package alone: no manager stays beside it, and apt says so where it removes one.
upgrade_engine_alone() {
  upgrade_step "the engine's package alone" \
    "kestrin $version, kestrin-manager -, quenlo -" install "$engine_deb"
  upgrade_news_check
  if [ "$1" = split ]; then
    check "apt named the earlier manager it removed" \
      grep -A1 'will be REMOVED' "$work/apt.log" | grep -qw kestrin-manager
  fi
}

# case_upgrade <layout> <order>: the earlier layout installed, its configuration changed and data
# stored, then upgraded in the order; both packages of this version at the end, every file in
# place, the configuration and data kept.
case_upgrade() {
  local layout=$1 order=$2 deb both
  version=$(dpkg-deb -f "$engine_deb" Version)
  both="kestrin $version, kestrin-manager $version, quenlo kestrin-manager"
  echo "an upgrade from $layout $earlier_version, $order ($mode)"
  check "the earlier version $earlier_version is older than $version" \
    dpkg --compare-versions "$earlier_version" lt "$version"
  if ! dpkg --force-confdef --force-confold -i "$standins/$layout"/*.deb \
    >"$work/dpkg.log" 2>&1; then
    fail "dpkg -i (missing dependencies: scripts/setup installs them):"
    sed 's/^/    /' "$work/dpkg.log"
    return
  fi
  local earlier="kestrin $earlier_version, kestrin-manager -, quenlo kestrin"
  [ "$layout" = split ] &&
    earlier="kestrin $earlier_version, kestrin-manager $earlier_version, quenlo kestrin-manager"
  check_equal "the earlier layout" "$earlier" "$(upgrade_state)"
  echo "; the site's own line" >>/etc/kestrin/kestrin.conf
  echo site >/var/lib/kestrin/Project/site.dat

  case $order in
    apart)
      upgrade_manager_refused
      upgrade_engine_alone "$layout"
      upgrade_step "then the manager's package" "$both" install "$manager_deb"
      ;;
    together)
      upgrade_step "both packages in one command" "$both" install "$manager_deb" "$engine_deb"
      upgrade_news_check
      ;;
    repository)
      repository_make || { fail "the repository cannot be made:"; sed 's/^/    /' "$work/apt.log"; }
      if [ "$layout" = single ]; then
        # apt upgrade installs no new package: the manager, now a package of its own, goes, and
        # the news says to install it.
        upgrade_step "apt upgrade" "kestrin $version, kestrin-manager -, quenlo -" upgrade
        upgrade_news_check
        upgrade_step "then apt install kestrin-manager" "$both" install kestrin-manager
      else
        upgrade_step "apt upgrade" "$both" upgrade
        upgrade_news_check
      fi
      ;;
  esac

  manager_files_check
  check_quiet "every file of both packages is in place (dpkg --verify)" \
    sh -c 'dpkg --verify kestrin kestrin-manager | grep -v " c /etc/kestrin/kestrin.conf$" | \
      { ! grep .; }'
  engine_installed_check
  check "the administrator's line stays" grep -qx "; the site's own line" /etc/kestrin/kestrin.conf
  check_equal "the data stay" site "$(cat /var/lib/kestrin/Project/site.dat 2>&1)"
  check_quiet "dpkg --purge" dpkg --purge kestrin-manager kestrin
  check "the packages are gone" package_gone kestrin
}

# The upgrade cases, each named <layout>-<order> (the name of install_test's case "upgrade-...").
upgrade_cases() {
  local layout order
  for layout in single split; do
    for order in apart together repository; do
      echo "upgrade-$layout-$order"
    done
  done
}
