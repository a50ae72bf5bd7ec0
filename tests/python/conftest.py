import os
import sys

import pytest


@pytest.fixture(scope="session")
def ramulus_tool():
    """The ramulus command-line tool of the same build (CTest passes its path)."""
    tool = os.environ.get("RAMULUS_TOOL")
    if not tool or not os.access(tool, os.X_OK):
        pytest.skip("RAMULUS_TOOL does not name the ramulus tool")
    return tool


@pytest.fixture(scope="session")
def small_phantom():
    import ramulus

    return ramulus.phantom(64, 3)
