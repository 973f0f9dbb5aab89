// The one sanitiser for HTML that arrives from outside (the service's devotional texts, shared
// items, stored notes): text, formatting and links stay; whatever runs code or loads other content
// goes, and so do addresses with script or data schemes.
import DOMPurify from 'dompurify';

const FORBIDDEN_TAGS = ['script', 'iframe', 'frame', 'frameset', 'object', 'embed', 'applet', 'form', 'input', 'button', 'textarea', 'select', 'style', 'link', 'meta', 'base', 'svg', 'math'];
const MEDIA_TAGS = ['img', 'picture', 'source', 'video', 'audio', 'track', 'image'];
// Web and mail addresses, and addresses within this application (relative, absolute path or fragment).
const SAFE_URI = /^(?:(?:https?|mailto):|[^a-z]|[a-z+.-]+(?:[^a-z+.\-:]|$))/i;

let purifier: ReturnType<typeof DOMPurify> | null = null;

function instance(): ReturnType<typeof DOMPurify> {
  purifier ??= DOMPurify(window);
  return purifier;
}

/** `media: false` also drops images and other media, so that nothing is loaded from elsewhere. */
export function sanitizeHtml(html: string | null | undefined, { media = true }: { media?: boolean } = {}): string {
  if (!html) return '';
  return instance().sanitize(html, {
    FORBID_TAGS: media ? FORBIDDEN_TAGS : [...FORBIDDEN_TAGS, ...MEDIA_TAGS],
    FORBID_ATTR: ['style', 'srcset', 'formaction', 'xlink:href', 'action'],
    ALLOWED_URI_REGEXP: SAFE_URI,
    ALLOW_DATA_ATTR: true,
  }) as string;
}
