/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** "local" for a build that runs against the local stand-in service. */
  readonly VITE_SWK_DEFAULT_API_MODE?: string;
}
