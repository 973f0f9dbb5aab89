#!/usr/bin/python3
"""Builds the bundled web fonts from the Debian packages fonts-lato and fonts-linuxlibertine.

Each face becomes three WOFF2 files: "latin" (Western European Latin, punctuation and common
symbols), "latin-ext" (the other Latin scripts) and "other" (every other character the font has). The
stylesheet gives each its unicode-range, so the web view fetches a file only once the page shows a
character of its range: a first screen in English or Spanish loads the small Latin files alone.
Needs python3-fonttools and python3-brotli (a maintainer's tool; the build uses the results).
Prints the @font-face rules for interface/assets/styles.css.
    scripts/subset-fonts.py interface/assets/fonts
"""
import sys
from pathlib import Path

from fontTools import subset
from fontTools.ttLib import TTFont

LATO = Path('/usr/share/fonts/truetype/lato')
BIOLINUM = Path('/usr/share/fonts/opentype/linux-libertine')

# (output name, source, family, weight, style, local names)
FACES = [
    ('lato-light', LATO / 'Lato-Light.ttf', 'Lato', 400, 'normal', []),
    ('lato-lightitalic', LATO / 'Lato-LightItalic.ttf', 'Lato', 400, 'italic', []),
    ('lato-bold', LATO / 'Lato-Bold.ttf', 'Lato', 700, 'normal', []),
    ('lato-bolditalic', LATO / 'Lato-BoldItalic.ttf', 'Lato', 700, 'italic', []),
    ('lato-black', LATO / 'Lato-Black.ttf', 'Lato', 900, 'normal', []),
    ('lato-blackitalic', LATO / 'Lato-BlackItalic.ttf', 'Lato', 900, 'italic', []),
    ('biolinum-regular', BIOLINUM / 'LinBiolinum_R.otf', 'Optima', 400, 'normal', ['Optima', 'Optima-Regular']),
    ('biolinum-bold', BIOLINUM / 'LinBiolinum_RB.otf', 'Optima', 700, 'normal', ['Optima Bold', 'Optima-Bold']),
    ('biolinum-italic', BIOLINUM / 'LinBiolinum_RI.otf', 'Optima', 400, 'italic', ['Optima Italic', 'Optima-Italic']),
]

# Western European Latin, punctuation and the common symbols.
LATIN = [
    (0x0000, 0x00FF), (0x0131, 0x0131), (0x0152, 0x0153), (0x02BB, 0x02BC), (0x02C6, 0x02C6),
    (0x02DA, 0x02DA), (0x02DC, 0x02DC), (0x2000, 0x206F), (0x20AC, 0x20AC), (0x2122, 0x2122),
    (0x2212, 0x2212), (0xFEFF, 0xFEFF), (0xFFFD, 0xFFFD),
]
# The rest of the Latin scripts (Central European, Vietnamese, phonetic, combining marks).
LATIN_EXT = [(0x0100, 0x036F), (0x1D00, 0x1EFF), (0x20A0, 0x20CF), (0x2C60, 0x2C7F), (0xA720, 0xA7FF), (0xFB00, 0xFB06)]


def within(table, cp):
    return any(a <= cp <= b for a, b in table)


def ranges(codepoints):
    out = []
    for cp in sorted(codepoints):
        if out and out[-1][1] == cp - 1:
            out[-1][1] = cp
        else:
            out.append([cp, cp])
    return ', '.join(f'U+{a:04X}' if a == b else f'U+{a:04X}-{b:04X}' for a, b in out)


def write_subset(source, codepoints, target):
    options = subset.Options()
    options.flavor = 'woff2'
    options.layout_features = ['*']
    options.name_IDs = ['*']
    options.name_languages = ['*']
    options.notdef_outline = True
    options.glyph_names = False
    font = subset.load_font(str(source), options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=codepoints)
    subsetter.subset(font)
    subset.save_font(font, str(target), options)


def main():
    out_dir = Path(sys.argv[1])
    rules = []
    for name, source, family, weight, style, local in FACES:
        cmap = TTFont(str(source)).getBestCmap()
        latin = [cp for cp in cmap if within(LATIN, cp)]
        ext = [cp for cp in cmap if not within(LATIN, cp) and within(LATIN_EXT, cp)]
        parts = {'latin': latin, 'latin-ext': ext, 'other': sorted(set(cmap) - set(latin) - set(ext))}
        for part, codepoints in parts.items():
            if not codepoints:
                continue
            file = f'{name}-{part}.woff2'
            write_subset(source, codepoints, out_dir / file)
            src = ''.join(f'\n    local("{n}"),' for n in local) + f'\n    url("./fonts/{file}") format("woff2")'
            rules.append(
                '@font-face {\n'
                f'  font-family: "{family}";\n  font-weight: {weight};\n  font-style: {style};\n'
                f'  font-display: swap;\n  src:{src};\n  unicode-range: {ranges(codepoints)};\n'
                '}'
            )
    print('\n'.join(rules))


main()
