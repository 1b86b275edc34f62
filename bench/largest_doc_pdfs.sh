# Sourced by the peer-comparison scripts that run over real documents.
# largest_doc_pdfs WORK COUNT: appends to the array `files` the COUNT largest PDF documents under
# /usr/share/doc, compressed ones unpacked into the folder WORK.
largest_doc_pdfs() {
  local work="$1" count="$2" i=0 f out
  while IFS= read -r f; do
    case "$f" in
      *.gz) out="$work/$i.pdf"; gunzip -c "$f" >"$out" ;;
      *) out="$f" ;;
    esac
    files+=("$out")
    i=$((i + 1))
  done < <(find /usr/share/doc -name '*.pdf' -o -name '*.pdf.gz' | xargs -d '\n' ls -S | head -"$count")
}
