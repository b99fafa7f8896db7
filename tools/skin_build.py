"""Builds the skin archive: copies the layouts, texts and bundles of skin/, renders the images and
packs everything with 7z (LZMA2).

usage: skin_build.py --source skin/ --stage DIR --out skin.7z --sevenzip 7z
"""
import argparse
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import skin_images  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--source', required=True)
    parser.add_argument('--stage', required=True)
    parser.add_argument('--out', required=True)
    parser.add_argument('--sevenzip', required=True)
    args = parser.parse_args()

    if os.path.isdir(args.stage):
        shutil.rmtree(args.stage)
    for root, _dirs, files in os.walk(args.source):
        for name in files:
            if not name.endswith(('.xml', '.tsv')):
                continue
            src = os.path.join(root, name)
            dst = os.path.join(args.stage, os.path.relpath(src, args.source))
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            shutil.copyfile(src, dst)
    for path, data in skin_images.build().items():
        dst = os.path.join(args.stage, path)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        with open(dst, 'wb') as f:
            f.write(data)

    if os.path.exists(args.out):
        os.remove(args.out)
    entries = sorted(os.listdir(args.stage))
    subprocess.check_call([args.sevenzip, 'a', '-t7z', '-m0=LZMA2', '-mx=9', '-bd', '-bso0',
                           os.path.abspath(args.out)] + entries, cwd=args.stage)


if __name__ == '__main__':
    main()
