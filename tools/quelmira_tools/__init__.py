"""Quelmira2's Python tooling: training, evaluation, weight files and the reference code the C++ tests are
checked against. Run its scripts as modules from the repository root (see tools/README.md):

    PYTHONPATH=tools /usr/bin/python3 -m quelmira_tools.<sub-package>.<script> [options]
"""

import os

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
