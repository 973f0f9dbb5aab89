// The review and donation modals.
import { useContext, useState, type ReactNode } from 'react';
import { Dismiss } from '../shell/modals';
import { AppMark } from '../assets/logos';
import { star } from '../assets/icons/shapes';
import type { ConfigRepository } from '../framework/config';
import { ApplicationContext } from '../framework/react';
import { openExternal } from '../framework/opener';
import { addDays, today } from '../schedules/days';
import { currentPlatform, VERSION } from '../framework/platform';
import { DONATE_TEXT, REVIEW_DECLINED_DELAY, feedbackAddress, type PromptStorage } from './prompts';

function Stars() {
  return (
    <svg viewBox="0 0 120 24" className="mx-auto h-6 w-32 fill-yellow" role="img" aria-label="Five stars">
      {[0, 1, 2, 3, 4].map((i) => (
        <path key={i} d={star(12 + i * 24, 12, 11, 4.5, 5)} />
      ))}
    </svg>
  );
}

function PromptCard({ title, image, text, children, close }: { title: string | null; image: ReactNode; text: string; children: ReactNode; close?: () => void }) {
  return (
    <div>
      <div className="m-4 flex flex-col gap-3 rounded-2xl bg-light-gray p-5 text-center text-default dark:bg-darker-gray">
        {title ? <h2 className="text-sm font-bold uppercase tracking-widest">{title}</h2> : null}
        {image}
        <p className="text-sm">{text}</p>
        {children}
      </div>
      <Dismiss close={close} />
    </div>
  );
}

const orangeButton = 'rounded-full bg-orange py-2 font-bold text-white';

function useConfig(): ConfigRepository | null {
  const container = useContext(ApplicationContext);
  return container?.bound('config') ? container.make<ConfigRepository>('config') : null;
}

export type ReviewStep = 'ask' | 'review' | 'feedback' | 'contact';

export function ReviewModal({ url = '', step: initial = 'ask', close }: { url?: string; step?: ReviewStep; close?: () => void }) {
  const container = useContext(ApplicationContext)!;
  const config = useConfig();
  const [step, setStep] = useState<ReviewStep>(initial);
  const storage = () => container.make<PromptStorage>('storage');
  const contact = (
    <button
      type="button"
      className={orangeButton}
      onClick={() => {
        const support = String(config?.get('app.support', '') ?? '');
        void openExternal(feedbackAddress(support, VERSION, currentPlatform)).catch((error: unknown) => console.error('Failed to open the mail program.', error));
        close?.();
      }}
    >
      Contact Support
    </button>
  );
  const logo = <AppMark className="mx-auto size-14 rounded-full" />;
  let body: ReactNode;
  if (step === 'ask') {
    body = (
      <PromptCard title={null} image={logo} text="You've been in the Word for a while! Are you enjoying Scrollwick?" close={close}>
        <div className="flex gap-3">
          <button
            type="button"
            className="flex-1 rounded-full bg-red py-2 font-bold text-white"
            onClick={() => {
              void storage().put('review', { due: addDays(today(), REVIEW_DECLINED_DELAY) });
              setStep('feedback');
            }}
          >
            Not Really
          </button>
          <button type="button" className={`flex-1 ${orangeButton}`} onClick={() => setStep('review')}>
            It's Great!
          </button>
        </div>
      </PromptCard>
    );
  } else if (step === 'review') {
    body = (
      <PromptCard title="Give Us a Review" image={<Stars />} text="A 5-star review lets others find Scrollwick." close={close}>
        <button
          type="button"
          className={orangeButton}
          onClick={() => {
            void storage().put('reviewed', true);
            void openExternal(url).catch((error: unknown) => console.error('Failed to open the store.', error));
            close?.();
          }}
        >
          Leave a Review
        </button>
      </PromptCard>
    );
  } else if (step === 'feedback') {
    body = (
      <PromptCard
        title="Leave Us Feedback"
        image={null}
        text="We're sorry to hear that your experience with Scrollwick has not been so great. We'd like to hear how to make the app better."
        close={close}
      >
        {contact}
      </PromptCard>
    );
  } else {
    body = (
      <PromptCard title="Leave Us Feedback" image={null} text="We'd love to hear how we can make Scrollwick better. Click the button below to leave feedback!" close={close}>
        {contact}
      </PromptCard>
    );
  }
  return (
    <div data-modal="review" data-step={step}>
      {body}
    </div>
  );
}

export function DonateModal({ action = () => {}, close }: { action?: () => unknown; title?: string; close?: () => void }) {
  const config = useConfig();
  return (
    <div data-modal="donate">
      <PromptCard title="Support" image={<AppMark className="mx-auto size-14 rounded-full" />} text={DONATE_TEXT} close={close}>
        <button
          type="button"
          className={orangeButton}
          onClick={() => {
            action();
            const link = config?.get('links.donate', null) as string | null;
            if (link) void openExternal(link).catch((error: unknown) => console.error('Failed to open the donation page.', error));
            close?.();
          }}
        >
          Donate
        </button>
      </PromptCard>
    </div>
  );
}
