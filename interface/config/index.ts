/**
 * The interface's configuration object, compiled in and given to every window's application.
 *
 * The "local" mode's addresses come from the build environment so that a local build can be
 * pointed at the stand-in service on loopback:
 *   VITE_SWK_LOCAL_API_URL     base address of the API in the "local" mode   (default http://127.0.0.1:8787)
 *   VITE_SWK_LOCAL_SHARE_URL   base address of the share service, "local"    (default: the API address)
 *   VITE_SWK_DEFAULT_API_MODE  "local" makes this a local build: requests go to the "local"
 *                              addresses unless the user picked "preview". Any other value, or
 *                              none, is an ordinary build, in which "local" is never used.
 * Addresses are scheme and host (and port) without a trailing slash.
 */

const DEFAULT_LOCAL = 'http://127.0.0.1:8787';

function address(value: string | undefined, fallback: string): string {
  const text = (value ?? '').trim();
  return (text === '' ? fallback : text).replace(/\/+$/, '');
}

const localApi = address(import.meta.env.VITE_SWK_LOCAL_API_URL, DEFAULT_LOCAL);
const localShare = address(import.meta.env.VITE_SWK_LOCAL_SHARE_URL, localApi);

/** Whether this build was made to run against a local service (the stand-in). */
export const localBuild = (import.meta.env.VITE_SWK_DEFAULT_API_MODE ?? '').trim() === 'local';

/** A public IP-echo endpoint; the connectivity check asks it with format=json. */
const PUBLIC_IP_ECHO = 'https://api.ipify.org';

export const configuration = {
  api: {
    url: {
      live: 'https://api.scrollwick.app',
      preview: 'https://api.preview.scrollwick.app',
      local: localApi,
    },
    share: {
      live: 'https://share.scrollwick.app',
      preview: 'https://share.preview.scrollwick.app',
      local: localShare,
    },
  },
  /** The connectivity check's IP-echo address, by API mode. */
  connectivity: {
    probe: {
      live: PUBLIC_IP_ECHO,
      preview: PUBLIC_IP_ECHO,
      local: `${localApi}/ip`,
    },
  },
  build: {
    local: localBuild,
  },
  app: {
    name: 'Scrollwick',
    version: 'unknown',
    support: 'support@scrollwick.app',
  },
  links: {
    /** The product's web address: "Open on the Web" appends the page's path, query and fragment. */
    web: 'https://scrollwick.app',
    // The donation and store addresses are the host's deployment settings too (native/CMakeLists.txt):
    // its opener opens exactly these beyond plain web and mail addresses.
    donate: 'https://donate.scrollwick.app/give',
    terms: 'https://scrollwick.app/terms',
    store: {
      macos: 'macappstore://apps.apple.com/app/id6443700001',
      ios: 'itms-apps://apps.apple.com/app/id6443700001',
      android: 'market://details?id=scroll.wick.app',
    },
  },
};

export type Configuration = typeof configuration;

export default configuration;
