#!/usr/bin/env bash
# The Debian changelog made from a changelog in Markdown (cmake/debian-changelog.cmake), against
# one written by hand: entries newest first, paragraphs, items and the items below them wrapped
# within 80 columns, the characters a CMake list gives a meaning to kept, each entry closed with
# its date and weekday (a leap day and a day in March: the two sides of the weekday rule's year
# shift), two releases of one day a minute apart. A heading without its date, and a newest release
# that is not the version built, are refused.
#
# usage: debian_changelog_test.sh CONVERTER
set -uo pipefail
converter="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# convert SOURCE VERSION: the converter's output file, or its refusal on standard error.
convert() {
  rm -f "$work/changelog"
  cmake -DSOURCE="$1" -DOUTPUT="$work/changelog" -DPACKAGE=tq -DVERSION="$2" \
    "-DMAINTAINER=A Maintainer <a@example.invalid>" -P "$converter" > /dev/null 2> "$work/errors"
}

cat > "$work/CHANGELOG.md" <<'EOF'
# Changelog

## 1.1.1 - 2024-03-01

- A second release that day.

## 1.1.0 - 2024-03-01

A paragraph of the release; it runs over two lines of the source and is long enough to be wrapped
again.

- An item with [brackets]; a semicolon, `code` and a word that goes on past the eightieth column.
  Its second line.
  - An item below it.
- A short item.

## 1.0.0 - 2024-02-29

- The first release.
EOF
cat > "$work/expected" <<'EOF'
tq (1.1.1) unstable; urgency=medium

  * A second release that day.

 -- A Maintainer <a@example.invalid>  Fri, 1 Mar 2024 00:01:00 +0000

tq (1.1.0) unstable; urgency=medium

  A paragraph of the release; it runs over two lines of the source and is long
  enough to be wrapped again.

  * An item with [brackets]; a semicolon, `code` and a word that goes on past
    the eightieth column. Its second line.
    - An item below it.
  * A short item.

 -- A Maintainer <a@example.invalid>  Fri, 1 Mar 2024 00:00:00 +0000

tq (1.0.0) unstable; urgency=medium

  * The first release.

 -- A Maintainer <a@example.invalid>  Thu, 29 Feb 2024 00:00:00 +0000
EOF
if convert "$work/CHANGELOG.md" 1.1.1; then
  diff "$work/expected" "$work/changelog" > "$work/diff" || fail "the changelog differs:"$'\n'"$(cat "$work/diff")"
else
  fail "the changelog was refused: $(cat "$work/errors")"
fi

sed 's/^## 1.0.0 - 2024-02-29$/## 1.0.0/' "$work/CHANGELOG.md" > "$work/undated.md"
for refused in "undated.md 1.1.1 a release heading reads" "CHANGELOG.md 1.2.0 the newest release is 1.1.1"; do
  read -r source version message <<< "$refused"
  if convert "$work/$source" "$version"; then
    fail "$source for version $version was not refused"
  elif ! tr '\n' ' ' < "$work/errors" | grep -qF "$message"; then
    fail "$source for version $version: no '$message' in: $(cat "$work/errors")"
  elif [ -e "$work/changelog" ]; then
    fail "$source for version $version: a changelog was written"
  fi
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failures of the Debian changelog" >&2
  exit 1
fi
echo "the Debian changelog is made as written by hand"
