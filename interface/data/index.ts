// The data layer's public surface, for the providers that wire it into a window.
export * from './ports';
export * from './errors';
export * from './host';
export * from './ApiRequest';
export * from './ApiClient';
export * from './ApiExecutor';
export * from './accountRequests';
export * from './UserService';
export * from './registration';
export * from './userBoot';
export * from './offline';
export * from './offlineBibles';
export * from './download';
export * from './offlineSql';
export * from './connectivity';
export * from './useOnlineStatus';
export * from './providers';
