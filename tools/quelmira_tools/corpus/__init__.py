"""The speech and noise corpus: building it from Debian packages, reading it, and the mixtures drawn from it for
training, validation and evaluation."""
