#!/bin/sh
# Stands for an encoder that fails: it writes part of its output, then exits with an error, or
# crashes when FAKE_ENCODER_MODE is "crash". The output file is the last argument.
for target; do :; done
printf 'partial output' > "$target"
if [ "$FAKE_ENCODER_MODE" = crash ]; then
    kill -SEGV $$
fi
exit 1
