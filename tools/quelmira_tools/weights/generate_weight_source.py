#!/usr/bin/env python3
"""Turns a network's weight manifest and float32 file into a C++ source.

The source defines Weights::<symbol>Tensors() (declared in models/WeightData.h):
one base64 text per tensor, held as literal pieces of at most 500 characters,
and a table of the tensors in loading order.

Before writing anything it checks the manifest against the data: every tensor's
element count against its shape, the sum against the manifest total, the file
size against that total, the file's SHA-256 when the manifest records one, and
that every tensor marked "half": true holds only values with an exact half
(see half_precision.py: the plug-in then streams that matrix in half precision).
Any mismatch ends the run with a non-zero exit code and a message saying what
is wrong, so the build stops instead of compiling weights that do not fit.

Usage: python3 -m quelmira_tools.weights.generate_weight_source --manifest NET.json --data NET.f32 --output NET.cpp
Python 3 standard library only.
"""

import argparse
import base64
import hashlib
import json
import math
import os
import re
import sys

from quelmira_tools.weights import half_precision

PIECE_LENGTH = 500
BYTES_PER_VALUE = 4


class ManifestError(Exception):
    pass


def check_manifest(manifest, data):
    symbol = manifest.get("symbol")
    if not isinstance(symbol, str) or not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", symbol):
        raise ManifestError("'symbol' must be a C++ identifier, got %r" % (symbol,))

    tensors = manifest.get("tensors")
    if not isinstance(tensors, list) or not tensors:
        raise ManifestError("'tensors' must be a non-empty list")

    total = 0
    for index, tensor in enumerate(tensors, start=1):
        name = tensor.get("name")
        shape = tensor.get("shape")
        values = tensor.get("values")
        where = "tensor %d (%r)" % (index, name)
        if not isinstance(name, str) or not re.fullmatch(r"[A-Za-z0-9_.]+", name):
            raise ManifestError("%s: name must be letters, digits, '_' and '.'" % where)
        if (not isinstance(shape, list) or not shape
                or not all(isinstance(d, int) and not isinstance(d, bool) and d > 0 for d in shape)):
            raise ManifestError("%s: shape must be a list of positive integers, got %r" % (where, shape))
        if math.prod(shape) != values:
            raise ManifestError("%s: shape %s holds %d values but the manifest says %r"
                                % (where, shape, math.prod(shape), values))
        total += values

    if manifest.get("total_values") != total:
        raise ManifestError("the tensors hold %d values but 'total_values' is %r"
                            % (total, manifest.get("total_values")))
    if len(data) != total * BYTES_PER_VALUE:
        raise ManifestError("the data file has %d bytes, the manifest needs %d (%d float32 values)"
                            % (len(data), total * BYTES_PER_VALUE, total))
    expected_hash = manifest.get("sha256")
    if expected_hash is not None and hashlib.sha256(data).hexdigest() != expected_hash:
        raise ManifestError("the data file's SHA-256 differs from the manifest's 'sha256'")

    offset = 0
    for index, tensor in enumerate(tensors, start=1):
        size = tensor["values"] * BYTES_PER_VALUE
        half = tensor.get("half", False)
        if not isinstance(half, bool):
            raise ManifestError("tensor %d (%r): 'half' must be true or false" % (index, tensor["name"]))
        inexact = half_precision.first_inexact(data[offset:offset + size]) if half else None
        if inexact is not None:
            raise ManifestError("tensor %d (%r) is marked half but value %d has no exact half-precision value;"
                                " export it rounded (quelmira_tools.weights.half_precision)"
                                % (index, tensor["name"], inexact))
        offset += size
    return symbol, tensors


def render(manifest_name, symbol, tensors, data):
    out = ["// Generated from %s by tools/quelmira_tools/weights/generate_weight_source.py; do not edit.\n" % manifest_name,
           '#include "models/WeightData.h"\n\nnamespace\n{\n']
    table = []
    offset = 0
    for index, tensor in enumerate(tensors):
        size = tensor["values"] * BYTES_PER_VALUE
        text = base64.b64encode(data[offset:offset + size]).decode("ascii")
        offset += size
        pieces = [text[i:i + PIECE_LENGTH] for i in range(0, len(text), PIECE_LENGTH)]
        out.append("const char* const tensor%d[] = {\n" % index)
        out.append("".join('    "%s",\n' % piece for piece in pieces))
        out.append("};\n")
        table.append('    { "%s", tensor%d, %d, %d },\n' % (tensor["name"], index, len(pieces), tensor["values"]))

    out.append("\nconst Weights::Tensor tensors[] = {\n")
    out.extend(table)
    out.append("};\n} // namespace\n\n")
    out.append("Weights::TensorList Weights::%sTensors() noexcept\n{\n    return { tensors, %d };\n}\n"
               % (symbol, len(tensors)))
    return "".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--manifest", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    try:
        with open(args.manifest, encoding="utf-8") as f:
            manifest = json.load(f)
        with open(args.data, "rb") as f:
            data = f.read()
        if not isinstance(manifest, dict):
            raise ManifestError("the manifest must be a JSON object")
        symbol, tensors = check_manifest(manifest, data)
    except (OSError, ValueError, ManifestError) as error:
        sys.stderr.write("weight generator: %s: %s\n" % (args.manifest, error))
        return 1

    source = render(os.path.basename(args.manifest), symbol, tensors, data)

    # Write next to the target and rename, so a failed run never leaves a
    # half-written source that a later build would take as up to date.
    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    temporary = args.output + ".tmp"
    with open(temporary, "w", encoding="ascii", newline="\n") as f:
        f.write(source)
    os.replace(temporary, args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
