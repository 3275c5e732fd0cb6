#!/bin/sh
# The profile store's "OrderForm" and "Share" sections have one reader and writer: model/OrderForm.cpp.
# Fails, naming the files, when any other source outside tests/ spells either section name.
root=${1:?usage: form-keys-one-reader.sh SOURCE_ROOT}
cd "$root" || exit 2
found=$(grep -rlE '"(OrderForm|Share)"' --include='*.cpp' --include='*.h' --include='*.c' \
          --exclude-dir=tests --exclude-dir='build*' --exclude-dir=.git . | sed 's|^\./||' | sort)
[ "$found" = "model/OrderForm.cpp" ] && exit 0
echo "files spelling the store's OrderForm/Share sections (only model/OrderForm.cpp may):"
echo "$found"
exit 1
