#!/bin/sh
# plankat classifier stats on packages that are no regular files, hold oversized members or no
# sections: each must end with exit code 1 and a message naming the culprit, quickly and within
# modest memory. Usage: stats_hostile_packages.sh PLANKAT_BINARY
plankat=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# check NAME PACKAGE EXPECTED: runs the tool under a time and memory bound (no memory bound for a
# sanitizer build, whose shadow memory alone exceeds it).
check() {
    out=$( (if [ "${PLANKAT_SANITIZED:-OFF}" != ON ]; then ulimit -v 1048576; fi
            timeout 20 "$plankat" classifier stats --package "$2") 2>&1)
    rc=$?
    expected="plankat: $3"
    if [ "$rc" != 1 ] || [ "$out" != "$expected" ]; then
        echo "FAIL $1: rc=$rc"
        echo "  got:      $out"
        echo "  expected: $expected"
        failures=$((failures + 1))
    else
        echo "ok   $1"
    fi
}

check "device" /dev/zero '"/dev/zero" не является обычным файлом'

mkfifo "$work/package.zip"
check "fifo" "$work/package.zip" "\"$work/package.zip\" не является обычным файлом"

mkdir "$work/fifo-member"
mkfifo "$work/fifo-member/ПЛАНКАТ.xml"
echo '<R/>' > "$work/fifo-member/РЕЕСТР_СЛОВАРЕЙ_10.xml"
check "fifo member" "$work/fifo-member" "\"$work/fifo-member/ПЛАНКАТ.xml\" не является обычным файлом"

# A sparse file: 300 MB to the reader, nothing on disk.
mkdir "$work/huge-member"
truncate -s 300M "$work/huge-member/ПЛАНКАТ.xml"
echo '<R/>' > "$work/huge-member/РЕЕСТР_СЛОВАРЕЙ_10.xml"
check "huge member" "$work/huge-member" 'Файл "ПЛАНКАТ.xml" пакета больше допустимого размера (268435456 байт)'

mkdir "$work/blank"
printf '   \n\n   ' > "$work/blank/ПЛАНКАТ.xml"
echo '<R/>' > "$work/blank/РЕЕСТР_СЛОВАРЕЙ_10.xml"
check "no sections" "$work/blank" 'В "ПЛАНКАТ.xml" нет ни одного раздела'

[ "$failures" = 0 ]
