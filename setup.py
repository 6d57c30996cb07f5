"""Builds the module's compiled part with the project's own CMake build, so that it is made from
the same libraries as the programs: `pip install --no-build-isolation .` (see docs/python.md)."""

import os
import pathlib
import re
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(terraquake VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        build.mkdir(parents=True, exist_ok=True)
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF",
                        "-DTERRAQUAKE_PYTHON=ON", f"-DPython_EXECUTABLE={sys.executable}"],
                       check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "_terraquake"], check=True)
        built = next((build / "python" / "terraquake").glob("_terraquake*"))
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(built.read_bytes())
        # The module contains pocketfft: its licence notice goes into the package beside it.
        notices = build / "THIRD-PARTY-NOTICES.txt"
        (target.parent / notices.name).write_bytes(notices.read_bytes())


setup(version=project_version(),
      ext_modules=[Extension("terraquake._terraquake", sources=[])],
      cmdclass={"build_ext": CMakeBuild},
      # Beside the CMake build folders, not in the one the README builds.
      options={"build": {"build_base": "build-python"}})
