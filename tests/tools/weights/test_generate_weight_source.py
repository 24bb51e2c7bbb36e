#!/usr/bin/env python3
"""Checks that the weight generator writes decodable pieces for a consistent
manifest and fails, without writing anything, for every kind of mismatch; and
the half-precision rounding the exports apply to the tensors it checks."""

import base64
import copy
import hashlib
import json
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest

from quelmira_tools.weights import half_precision

GENERATOR = "quelmira_tools.weights.generate_weight_source"

# Two tensors; the first is large enough to need several 500-character pieces.
TENSORS = [
    {"name": "layer.weights", "shape": [40, 10, 3], "values": 1200},
    {"name": "layer.bias", "shape": [5], "values": 5},
]


def float_bytes(count, start=0.0):
    return struct.pack("<%df" % count, *[start + 0.25 * i for i in range(count)])


class WeightGeneratorTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.data = float_bytes(1205, -3.0)
        self.manifest = {
            "network": "test_network",
            "symbol": "testNetwork",
            "status": "untrained",
            "total_values": 1205,
            "sha256": hashlib.sha256(self.data).hexdigest(),
            "tensors": copy.deepcopy(TENSORS),
        }

    def tearDown(self):
        self.directory.cleanup()

    def run_generator(self, manifest, data):
        path = lambda name: os.path.join(self.directory.name, name)
        with open(path("net.json"), "w") as f:
            json.dump(manifest, f)
        with open(path("net.f32"), "wb") as f:
            f.write(data)
        output = path("out/net.cpp")
        result = subprocess.run([sys.executable, "-m", GENERATOR, "--manifest", path("net.json"),
                                 "--data", path("net.f32"), "--output", output],
                                capture_output=True, text=True)
        return result, output

    def expect_failure(self, manifest, data, message):
        result, output = self.run_generator(manifest, data)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(message, result.stderr)
        self.assertFalse(os.path.exists(output), "a failed run must not leave a source behind")

    def test_consistent_manifest_gives_pieces_that_decode_to_the_data(self):
        result, output = self.run_generator(self.manifest, self.data)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(output) as f:
            source = f.read()

        self.assertIn("Weights::TensorList Weights::testNetworkTensors() noexcept", source)
        rows = re.findall(r'\{ "([\w.]+)", (tensor\d+), (\d+), (\d+) \}', source)
        self.assertEqual([(r[0], int(r[3])) for r in rows], [("layer.weights", 1200), ("layer.bias", 5)])

        offset = 0
        for name, array, num_pieces, num_values in rows:
            body = re.search(r"const char\* const %s\[\] = \{\n(.*?)\};" % array, source, re.S).group(1)
            pieces = re.findall(r'"([A-Za-z0-9+/=]*)"', body)
            self.assertEqual(len(pieces), int(num_pieces), name)
            self.assertTrue(all(len(p) == 500 for p in pieces[:-1]), name)
            self.assertTrue(1 <= len(pieces[-1]) <= 500, name)
            size = 4 * int(num_values)
            self.assertEqual(base64.b64decode("".join(pieces)), self.data[offset:offset + size], name)
            offset += size
        self.assertEqual(rows[0][2], "13")  # 6400 characters

    def test_element_count_that_contradicts_the_shape_fails(self):
        self.manifest["tensors"][1]["values"] = 6
        self.manifest["total_values"] = 1206
        self.expect_failure(self.manifest, float_bytes(1206), "tensor 2 ('layer.bias'): shape [5] holds 5 values")

    def test_total_that_contradicts_the_tensors_fails(self):
        self.manifest["total_values"] = 1204
        self.expect_failure(self.manifest, self.data, "the tensors hold 1205 values but 'total_values' is 1204")

    def test_data_file_of_the_wrong_size_fails(self):
        for data in (self.data[:-4], self.data + b"\0\0"):
            with self.subTest(size=len(data)):
                self.manifest["sha256"] = hashlib.sha256(data).hexdigest()
                self.expect_failure(self.manifest, data, "the data file has %d bytes, the manifest needs 4820" % len(data))

    def test_data_that_does_not_match_its_recorded_hash_fails(self):
        self.expect_failure(self.manifest, float_bytes(1205, 1.0), "SHA-256")

    def test_malformed_entries_fail(self):
        cases = [
            ("shape", [40, 0, 3], "shape must be a list of positive integers"),
            ("shape", "40x10x3", "shape must be a list of positive integers"),
            ("name", 'bad"name', "name must be"),
        ]
        for field, value, message in cases:
            with self.subTest(field=field, value=value):
                manifest = copy.deepcopy(self.manifest)
                manifest["tensors"][0][field] = value
                self.expect_failure(manifest, self.data, message)

        manifest = copy.deepcopy(self.manifest)
        manifest["symbol"] = "not an identifier"
        self.expect_failure(manifest, self.data, "'symbol' must be a C++ identifier")

    def test_tensor_marked_half_must_hold_exact_halves(self):
        # -3 .. 298 in steps of 0.25: every value has an exact half.
        self.manifest["tensors"][0]["half"] = True
        result, output = self.run_generator(self.manifest, self.data)
        self.assertEqual(result.returncode, 0, result.stderr)
        os.remove(output)

        for value, what in ((0.1, "between halves"), (70000.0, "beyond the range")):
            with self.subTest(what):
                data = bytearray(self.data)
                data[28:32] = struct.pack("<f", value)
                manifest = copy.deepcopy(self.manifest)
                manifest["sha256"] = hashlib.sha256(data).hexdigest()
                self.expect_failure(manifest, bytes(data), "tensor 1 ('layer.weights') is marked half but value 7")

        self.manifest["tensors"][0]["half"] = "yes"
        self.expect_failure(self.manifest, self.data, "'half' must be true or false")


class HalfPrecisionRoundingTest(unittest.TestCase):
    def round(self, *values):
        data = struct.pack("<%df" % len(values), *values)
        return list(struct.unpack("<%df" % len(values), half_precision.round_float32_bytes(data)))

    def test_rounds_to_the_nearest_half_ties_to_even(self):
        ulp = 2.0 ** -10  # spacing of the halves in [1, 2)
        cases = [
            (1.0 + ulp / 2, 1.0),  # tie: to the even mantissa below
            (1.0 + 3 * ulp / 2, 1.0 + 2 * ulp),  # tie: to the even mantissa above
            (1.0 + 0.6 * ulp, 1.0 + ulp),
            (-0.1, -0.0999755859375),
            (3 * 2.0 ** -26, 2.0 ** -24),  # into the subnormal halves
            (2.0 ** -26, 0.0),
            (65504.0, 65504.0),
        ]
        for value, expected in cases:
            with self.subTest(value=value):
                self.assertEqual(self.round(value), [expected])
                self.assertIsNone(half_precision.first_inexact(struct.pack("<f", expected)))

    def test_values_without_a_finite_half_are_refused(self):
        for value in (65520.0, float("inf"), float("nan")):
            with self.subTest(value=value):
                with self.assertRaises(ValueError):
                    self.round(1.0, value)
                self.assertEqual(half_precision.first_inexact(struct.pack("<2f", 1.0, value)), 1)


if __name__ == "__main__":
    unittest.main()
