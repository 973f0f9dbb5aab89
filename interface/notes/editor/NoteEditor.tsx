// The rich-text editor of a note's body, with its toolbar. It reports the document's HTML and plain
// text after every change made in it; the note sheet decides what to do with them.
import { useEffect, useImperativeHandle, useLayoutEffect, useReducer, useRef, type ReactNode, type Ref } from 'react';
import { EditorContent, useEditor, useEditorState } from '@tiptap/react';
import { resolveFocusPosition, type Editor } from '@tiptap/core';
import { UnderlineIcon } from '../../assets/icons';
import {
  AlignCenterIcon,
  AlignJustifyIcon,
  AlignLeftIcon,
  AlignRightIcon,
  BlockquoteIcon,
  BoldIcon,
  BulletListIcon,
  HeadingIcon,
  IndentIcon,
  ItalicIcon,
  LinkIcon,
  OrderedListIcon,
  OutdentIcon,
  UndoIcon,
} from '../icons';
import { DEFAULT_PLACEHOLDER, defaultHighlight, normalizeHtml, NOTE_EDITOR_EXTENSIONS, startingHtml } from './extensions';
import { HighlightColorPicker, LinkPopover, ToolbarButton, ToolbarDropdown, ToolbarOption, ToolbarSeparator, type HighlightPreferences, type ToolbarButtonProps } from './toolbar';
import './editor.css';

/** What the note sheet may ask of the editor directly. */
export interface NoteEditorHandle {
  /** Puts the caret at the document's start or end and the focus in the editor, at once. */
  focusAt(position: 'start' | 'end'): void;
}

/** An extra button at the toolbar's end. */
export type ToolbarTool = Omit<ToolbarButtonProps, 'buttonRef' | 'expanded' | 'children'> & { key: string };

export interface NoteEditorProps {
  content?: string;
  editable?: boolean;
  placeholder?: string;
  onUpdate?: (value: { content: string; plaintext: string }) => void;
  toolbarToolsEnd?: ToolbarTool[];
  autofocus?: boolean;
  preferences?: HighlightPreferences | null;
  ref?: Ref<NoteEditorHandle>;
}

const SELECTION_MARGIN = 24;

/** Scrolls the editing element so the selection's ends stay inside its box less a margin. */
function keepSelectionInView(editor: Editor): void {
  // The frame may come after the sheet closed.
  if (editor.isDestroyed) return;
  const element = editor.view.dom as HTMLElement;
  const { from, to } = editor.state.selection;
  let ends;
  try {
    ends = [editor.view.coordsAtPos(from), editor.view.coordsAtPos(to)];
  } catch {
    return;
  }
  const box = element.getBoundingClientRect();
  const lowest = Math.max(...ends.map((end) => end.bottom));
  const highest = Math.min(...ends.map((end) => end.top));
  const lower = box.bottom - SELECTION_MARGIN;
  const upper = box.top + SELECTION_MARGIN;
  if (lowest > lower) element.scrollTop += lowest - lower;
  else if (highest < upper) element.scrollTop -= upper - highest;
}

/** An empty document shows its caret again: the page's range is put back at the next frame. */
function refreshCaret(editor: Editor): void {
  if (!editor.isFocused || !editor.isEmpty) return;
  requestAnimationFrame(() => {
    if (editor.isDestroyed) return;
    const selection = document.getSelection();
    if (!selection || selection.rangeCount === 0) return;
    const range = selection.getRangeAt(0);
    selection.removeAllRanges();
    selection.addRange(range);
  });
}

export function NoteEditor({
  content = '',
  editable = true,
  placeholder = DEFAULT_PLACEHOLDER,
  onUpdate,
  toolbarToolsEnd = [],
  autofocus = false,
  preferences = null,
  ref,
}: NoteEditorProps) {
  const report = useRef(onUpdate);
  report.current = onUpdate;
  const editor = useEditor({
    extensions: NOTE_EDITOR_EXTENSIONS,
    content: startingHtml(content, placeholder),
    editable,
    autofocus: autofocus ? 'end' : false,
    immediatelyRender: true,
    shouldRerenderOnTransaction: false,
    editorProps: { attributes: { class: 'note-editor', 'aria-label': 'Note' } },
    onUpdate: ({ editor: e }) => {
      report.current?.({ content: e.getHTML(), plaintext: e.getText() });
      refreshCaret(e);
    },
    onSelectionUpdate: ({ editor: e }) => requestAnimationFrame(() => keepSelectionInView(e)),
    onFocus: ({ editor: e }) => refreshCaret(e),
  });

  // New content from outside replaces the document only when it really differs.
  useEffect(() => {
    const wanted = startingHtml(content, placeholder);
    // Not an edit of the user's: Undo must not bring back what was there before the note loaded.
    if (normalizeHtml(wanted) !== normalizeHtml(editor.getHTML())) editor.chain().setMeta('addToHistory', false).setContent(wanted, { emitUpdate: false }).run();
  }, [editor, content, placeholder]);

  // Switching editability emits nothing the toolbar watches, so the toolbar is drawn again once the
  // switch is made, before the screen shows the old state.
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useLayoutEffect(() => {
    if (editor.isEditable === editable) return;
    editor.setEditable(editable, false);
    redraw();
  }, [editor, editable]);

  // The toolkit's own focus command waits a frame, and keys typed in that frame would land where
  // the focus still is: here the caret is placed and the focus moved before the next key.
  useImperativeHandle(
    ref,
    () => ({
      focusAt(position) {
        if (editor.isDestroyed) return;
        const selection = resolveFocusPosition(editor.state.doc, position);
        if (selection) editor.view.dispatch(editor.state.tr.setSelection(selection));
        editor.view.focus();
      },
    }),
    [editor],
  );

  return (
    <div className="flex h-full min-h-0 w-full flex-col gap-2">
      <Toolbar editor={editor} toolsEnd={toolbarToolsEnd} preferences={preferences} />
      <div className="note-editor-wrapper min-h-0 flex-1">
        <EditorContent editor={editor} className="note-editor-content" />
      </div>
    </div>
  );
}

function currentAlignment(editor: Editor): 'left' | 'center' | 'right' | 'justify' {
  for (const align of ['center', 'right', 'justify'] as const) {
    if (editor.isActive({ textAlign: align })) return align;
  }
  return 'left';
}

const ALIGN_ICONS = { left: AlignLeftIcon, center: AlignCenterIcon, right: AlignRightIcon, justify: AlignJustifyIcon };

function Toolbar({ editor, toolsEnd, preferences }: { editor: Editor; toolsEnd: ToolbarTool[]; preferences: HighlightPreferences | null }) {
  const state = useEditorState({
    editor,
    selector: ({ editor: e }) => ({
      editable: e.isEditable,
      canUndo: e.isEditable && e.can().undo(),
      canRedo: e.isEditable && e.can().redo(),
      canIndent: e.isEditable && e.can().indent(),
      canOutdent: e.isEditable && e.can().outdent(),
      heading: ([1, 2, 3] as const).find((level) => e.isActive('heading', { level })) ?? 0,
      bold: e.isActive('bold'),
      italic: e.isActive('italic'),
      underline: e.isActive('underline'),
      align: currentAlignment(e),
      bulletList: e.isActive('bulletList'),
      orderedList: e.isActive('orderedList'),
      blockquote: e.isActive('blockquote'),
    }),
  });
  const run = (command: (chain: ReturnType<Editor['chain']>) => ReturnType<Editor['chain']>) => () => command(editor.chain().focus()).run();
  const off = !state.editable;
  const Align = ALIGN_ICONS[state.align];
  const icon = (node: ReactNode) => node;
  return (
    // A narrow sheet wraps the tools onto a second row rather than hiding the last ones past its edge.
    <div role="toolbar" aria-label="Formatting" className="flex shrink-0 flex-wrap items-center gap-0.5 rounded-xl bg-light-gray p-1 dark:bg-darker-gray">
      <ToolbarButton label="Undo" disabled={!state.canUndo} icon={<UndoIcon className="size-4" />} onClick={run((c) => c.undo())} />
      <ToolbarButton label="Redo" disabled={!state.canRedo} icon={<UndoIcon className="size-4 -scale-x-100" />} onClick={run((c) => c.redo())} />
      <ToolbarSeparator />
      <ToolbarDropdown label="Text style" active={state.heading !== 0} icon={<HeadingIcon className="size-4" />}>
        {[
          <ToolbarOption key="p" label="Paragraph" active={state.heading === 0} onClick={run((c) => c.setParagraph())} />,
          ...([1, 2, 3] as const).map((level) => (
            <ToolbarOption key={level} label={`Heading ${level}`} active={state.heading === level} onClick={run((c) => c.setHeading({ level }))} />
          )),
        ]}
      </ToolbarDropdown>
      <ToolbarSeparator />
      <ToolbarButton label="Bold" disabled={off} active={state.bold} icon={<BoldIcon className="size-4" />} onClick={run((c) => c.toggleBold())} />
      <ToolbarButton label="Italic" disabled={off} active={state.italic} icon={<ItalicIcon className="size-4" />} onClick={run((c) => c.toggleItalic())} />
      <ToolbarButton label="Underline" disabled={off} active={state.underline} icon={<UnderlineIcon className="size-4 fill-current" />} onClick={run((c) => c.toggleUnderline())} />
      <HighlightColorPicker editor={editor} defaultColor={defaultHighlight(preferences?.highlights?.color)} preferences={preferences} />
      <LinkPopover editor={editor} icon={icon(<LinkIcon className="size-4" />)} />
      <ToolbarSeparator />
      <ToolbarDropdown label="Alignment" active={state.align !== 'left'} icon={<Align className="size-4" />}>
        {(['left', 'center', 'right', 'justify'] as const).map((align) => {
          const AlignIcon = ALIGN_ICONS[align];
          return (
            <ToolbarOption
              key={align}
              label={align[0].toUpperCase() + align.slice(1)}
              active={state.align === align}
              icon={<AlignIcon className="size-4" />}
              onClick={run((c) => c.setTextAlign(align))}
            />
          );
        })}
      </ToolbarDropdown>
      <ToolbarDropdown label="Lists" active={state.bulletList || state.orderedList} icon={state.bulletList ? <BulletListIcon className="size-4" /> : <OrderedListIcon className="size-4" />}>
        {[
          <ToolbarOption key="ol" label="Numbered List" active={state.orderedList} onClick={run((c) => c.toggleOrderedList())} />,
          <ToolbarOption key="ul" label="Bulleted List" active={state.bulletList} onClick={run((c) => c.toggleBulletList())} />,
        ]}
      </ToolbarDropdown>
      <ToolbarButton label="Block quote" disabled={off} active={state.blockquote} icon={<BlockquoteIcon className="size-4" />} onClick={run((c) => c.toggleBlockquote())} />
      <ToolbarButton label="Indent" disabled={!state.canIndent} icon={<IndentIcon className="size-4" />} onClick={run((c) => c.indent())} />
      <ToolbarButton label="Outdent" disabled={!state.canOutdent} icon={<OutdentIcon className="size-4" />} onClick={run((c) => c.outdent())} />
      {toolsEnd.length > 0 ? <ToolbarSeparator /> : null}
      {toolsEnd.map(({ key, ...tool }) => (
        <ToolbarButton key={key} {...tool} />
      ))}
    </div>
  );
}
