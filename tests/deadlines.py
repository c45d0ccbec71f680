"""One time scale for every deadline of the Python harnesses.

MVGEN_TEST_TIME_SCALE (the build sets it: 1, and more under the sanitizers,
which make mvgen several times slower) stretches each deadline. A deadline
catches a hang or a program that does not end promptly, never a slow
machine; windows that measure something (CPU time over 0.3 s) and the gaps
of a slow line are not deadlines and keep their length.
"""

import os

SCALE = float(os.environ.get("MVGEN_TEST_TIME_SCALE", "1"))


def seconds(value):
    """A deadline of `value` seconds on an unhurried build, scaled."""
    return value * SCALE
