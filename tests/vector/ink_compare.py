"""The pixel metric the vector importers are compared with their peers by: the share of ink
pixels whose largest channel difference exceeds 48, after the best shift of at most one pixel,
both pictures cropped to their ink and brought to one size."""

from PIL import Image, ImageChops, ImageFilter


def on_white(path):
    """A PNG (with alpha or without) over white, as RGB."""
    image = Image.open(path).convert("RGBA")
    white = Image.new("RGBA", image.size, "white")
    return Image.alpha_composite(white, image).convert("RGB")


def ink_box(image):
    grey = image.convert("L").point(lambda v: 255 if v < 250 else 0)
    return grey.getbbox()


def difference(ours, peer, blur, align=True):
    """Share of ink pixels whose largest channel difference exceeds 48, a 1-px shift allowed.
    With `align` both are first cropped to their ink and brought to one size (peers that place
    the drawing on pages of their own); without, pictures of one size are compared as they are."""
    box_ours, box_peer = ink_box(ours), ink_box(peer)
    if not box_ours or not box_peer:
        return 0.0 if box_ours == box_peer else 1.0
    if align or ours.size != peer.size:
        peer = peer.crop(box_peer)
        ours = ours.crop(box_ours).resize(peer.size, Image.BILINEAR)
    if blur:
        peer = peer.filter(ImageFilter.GaussianBlur(1))
        ours = ours.filter(ImageFilter.GaussianBlur(1))
    # Padded by one pixel so that shifted copies line up.
    pad = Image.new("RGB", (peer.width + 2, peer.height + 2), "white")
    pad.paste(ours, (1, 1))
    best = None
    for dx in (0, 1, 2):
        for dy in (0, 1, 2):
            shifted = pad.crop((dx, dy, dx + peer.width, dy + peer.height))
            diff = ImageChops.difference(shifted, peer)
            channels = diff.split()
            largest = ImageChops.lighter(ImageChops.lighter(channels[0], channels[1]), channels[2])
            wrong = largest.point(lambda v: 255 if v > 48 else 0)
            best = wrong if best is None else ImageChops.darker(best, wrong)
    ink = ImageChops.lighter(peer.convert("L").point(lambda v: 255 if v < 250 else 0),
                             ours.convert("L").point(lambda v: 255 if v < 250 else 0))
    ink_count = ink.histogram()[255]
    wrong_count = ImageChops.darker(best, ink).histogram()[255]
    return wrong_count / max(ink_count, 1)
