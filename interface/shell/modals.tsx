import { useState, type ComponentType, type ReactNode } from 'react';
import { TrashIcon } from '../assets/icons/others';

type Action = () => unknown;

/** The pill under a modal's card that closes it. */
export function Dismiss({ close }: { close?: () => void }) {
  return (
    <div className="flex justify-center pb-4">
      <button type="button" className="rounded-full bg-dark px-4 py-1 text-xs font-bold text-white dark:bg-darker-gray" onClick={() => close?.()}>
        Dismiss
      </button>
    </div>
  );
}

function Card({ title, text, children }: { title: ReactNode; text: ReactNode; children: ReactNode }) {
  return (
    <div className="m-4 flex flex-col gap-3 rounded-2xl bg-light-gray p-5 text-center text-default dark:bg-darker-gray">
      {title !== null ? <h2 className="text-sm font-bold uppercase tracking-widest">{title}</h2> : null}
      {text !== null ? <p className="text-sm">{text}</p> : null}
      {children}
    </div>
  );
}

export interface ConfirmModalProps {
  title?: ReactNode;
  yesLabel?: string;
  noLabel?: string;
  yesAction?: Action;
  noAction?: Action;
  text?: ReactNode;
  close?: () => void;
}

/**
 * A question with two answers. Each answer waits for its action and only then closes, so a slow
 * action keeps the question on screen and a failed one leaves it open to try again.
 */
export function ConfirmModal({ title = null, yesLabel = 'Ok', noLabel = 'No', yesAction = () => {}, noAction = () => {}, text = null, close }: ConfirmModalProps) {
  const [busy, setBusy] = useState(false);
  const answer = (action: Action) => async () => {
    if (busy) return;
    setBusy(true);
    try {
      await action();
    } catch (error) {
      console.error(error);
      setBusy(false);
      return;
    }
    setBusy(false);
    close?.();
  };
  return (
    <div data-modal="confirm">
      <Card title={title} text={text}>
        <div className="flex gap-3">
          <button type="button" disabled={busy} className="flex-1 rounded-full bg-orange py-2 font-bold text-white disabled:opacity-60" onClick={answer(yesAction)}>
            {yesLabel}
          </button>
          <button type="button" disabled={busy} className="flex-1 rounded-full bg-red py-2 font-bold text-white disabled:opacity-60" onClick={answer(noAction)}>
            {noLabel}
          </button>
        </div>
      </Card>
      <Dismiss close={close} />
    </div>
  );
}

export interface DeleteModalProps {
  title?: ReactNode;
  label?: string;
  text?: ReactNode;
  icon?: ComponentType<{ className?: string }> | null;
  action?: Action;
  close?: () => void;
}

/** Asks before deleting; the button starts the deletion and closes at once. */
export function DeleteModal({ title = null, label = 'Delete', text = null, icon = null, action = () => {}, close }: DeleteModalProps) {
  const Icon = icon ?? TrashIcon;
  return (
    <div data-modal="delete">
      <Card title={title} text={text}>
        <button
          type="button"
          className="flex items-center justify-center gap-2 rounded-full bg-red py-2 font-bold text-white"
          onClick={() => {
            // Reporting a failure is the action's business; the question is answered either way.
            try {
              void Promise.resolve(action()).catch((error: unknown) => console.error(error));
            } catch (error) {
              console.error(error);
            }
            close?.();
          }}
        >
          <Icon className="h-4 w-4" />
          {label}
        </button>
      </Card>
      <Dismiss close={close} />
    </div>
  );
}
