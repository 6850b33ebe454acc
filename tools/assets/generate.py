#!/usr/bin/python3
"""Writes every generated asset of the game into an output directory.

    /usr/bin/python3 tools/assets/generate.py --out data

Deterministic: the same sources give the same bytes on every run, so the
committed files under data/ can be compared with a fresh generation.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import image_app_icon  # noqa: E402
import images  # noqa: E402
import models  # noqa: E402
import music  # noqa: E402
import sounds  # noqa: E402


def write_file(out_dir, relative, data):
    path = os.path.join(out_dir, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    mode = "wb" if isinstance(data, (bytes, bytearray)) else "w"
    with open(path, mode, **({} if mode == "wb" else {"newline": "\n"})) as f:
        f.write(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", required=True, help="directory that receives models/, images/, icons/, sounds/ and music/")
    args = parser.parse_args()
    files = {}
    files.update(models.generate())
    files.update(images.generate())
    files.update(sounds.generate())
    files.update(music.generate())
    # The launcher icon is installed with the desktop entry, not loaded by the game.
    files["icons/torvane.png"] = image_app_icon.app_icon_png()
    # The web app's icons (web/manifest.webmanifest), beside the page.
    for size in (192, 512):
        files["icons/torvane-%d.png" % size] = image_app_icon.app_icon_png(size)
    for relative in sorted(files):
        write_file(args.out, relative, files[relative])
    print("wrote %d files into %s" % (len(files), args.out))


if __name__ == "__main__":
    main()
