/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_SWK_LOCAL_API_URL?: string;
  readonly VITE_SWK_LOCAL_SHARE_URL?: string;
}
