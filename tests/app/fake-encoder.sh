#!/bin/sh
# Stands for an encoder that fails: it writes part of its output, then exits with an error, or
# crashes when FAKE_ENCODER_MODE is "crash". With "half" it encodes for real, then cuts its output
# in half and reports success all the same. The output file is the last argument.
for target; do :; done
if [ "$FAKE_ENCODER_MODE" = half ]; then
    lame --quiet "$@" || exit 1
    size=$(stat -c %s "$target")
    truncate -s $((size / 2)) "$target"
    exit 0
fi
printf 'partial output' > "$target"
if [ "$FAKE_ENCODER_MODE" = crash ]; then
    kill -SEGV $$
fi
exit 1
