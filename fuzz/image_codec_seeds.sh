#!/usr/bin/env bash
# Small image files of every kind the imaging library reads, for the image codec fuzzer:
#   image_codec_seeds.sh FOLDER   (emptied first)
set -euo pipefail
out=$1
rm -rf "$out" && mkdir -p "$out"
command -v convert >/dev/null || exit 0
g=(-size 12x8 gradient:red-blue)
convert "${g[@]}" -depth 8 PNG24:"$out/rgb.png"
convert "${g[@]}" -colors 8 PNG8:"$out/palette.png"
convert "${g[@]}" -interlace PNG -depth 16 PNG48:"$out/interlaced16.png"
convert "${g[@]}" "$out/rgb.jpg"
convert "${g[@]}" -interlace JPEG "$out/progressive.jpg"
convert "${g[@]}" -colorspace CMYK "$out/cmyk.jpg"
convert "${g[@]}" -compress LZW "$out/lzw.tiff"
convert -size 16x8 pattern:checkerboard -type bilevel -compress Group4 "$out/g4.tiff"
convert "${g[@]}" -colors 8 "$out/still.gif"
convert -size 6x4 xc:red xc:none "$out/anim.gif"
convert "${g[@]}" -colors 16 -type palette -compress RLE BMP3:"$out/rle.bmp"
convert "${g[@]}" -alpha set BMP:"$out/v5.bmp"
convert "${g[@]}" -define webp:lossless=true "$out/lossless.webp"
convert "${g[@]}" "$out/lossy.webp"
if command -v img2webp >/dev/null; then
  convert -size 12x8 xc:red -depth 8 PNG32:"$out/webp-a.png"
  convert -size 12x8 xc:none -fill blue -draw 'point 3,2' -depth 8 PNG32:"$out/webp-b.png"
  img2webp -lossless "$out/webp-a.png" "$out/webp-b.png" -o "$out/anim.webp" >/dev/null 2>&1
  rm -f "$out/webp-a.png" "$out/webp-b.png"
fi
# JPEG XR: a whole image, one with a plane of alpha, and a lossy one.
if command -v JxrEncApp >/dev/null; then
  convert "${g[@]}" -type truecolor BMP3:"$out/jxr-in.bmp"
  JxrEncApp -i "$out/jxr-in.bmp" -o "$out/rgb.jxr" -c 0 >/dev/null
  JxrEncApp -i "$out/jxr-in.bmp" -o "$out/lossy.jxr" -c 0 -q 0.5 >/dev/null
  convert "${g[@]}" -alpha set -channel A -fx 'i/w' +channel -depth 8 "$out/jxr-in.tif"
  JxrEncApp -i "$out/jxr-in.tif" -o "$out/alpha.jxr" -c 22 -a 2 >/dev/null
  # Half-float samples (convert warns on the predictor it cannot write: status 1).
  convert "${g[@]}" -define quantum:format=floating-point -depth 16 -compress none "$out/jxr-half.tif" || true
  JxrEncApp -i "$out/jxr-half.tif" -o "$out/half.jxr" -c 12 >/dev/null || true
  rm -f "$out/jxr-in.bmp" "$out/jxr-in.tif" "$out/jxr-half.tif"
fi
