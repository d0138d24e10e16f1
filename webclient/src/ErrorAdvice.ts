// The advice tables are built when this class is defined and take texts of CertificateText.
/// <reference path="CertificateText.ts" />
namespace vpp {
  /**
   * What a failure means to the user and what to do about it, in one Russian sentence. The
   * proxy's messages are technical (platform error names such as SCARD_W_WRONG_CHV, codes of
   * its JSON answers, HTTP statuses); this table is where the page turns them into advice.
   */
  export class ErrorAdvice {
    private static readonly WRONG_PIN = "Неверный пароль ключа. Проверьте раскладку и Caps Lock и введите пароль ещё раз.";
    private static readonly NO_CONTAINER = "Ключевой контейнер не найден. Выберите существующий контейнер на странице настроек.";
    private static readonly DAMAGED_FILE =
      "Файл повреждён или не является сертификатом. Выберите файл сертификата (.cer, .crt, .pem) или цепочки (.p7b).";
    private static readonly CONTAINER_EXISTS = "Ключевой контейнер с таким именем уже есть. Укажите другое имя.";
    private static readonly FILE_ACCESS = "Нет доступа к файлу или каталогу. Проверьте путь и права доступа к нему.";
    private static readonly PORTAL_TIMEOUT = "Портал не ответил вовремя. Проверьте подключение к сети и повторите попытку позже.";
    private static readonly PORTAL_UNREACHABLE =
      "Не удалось подключиться к порталу. Проверьте подключение к сети и адрес портала в настройках.";

    /** Platform error names as the proxy writes them after "Name:". */
    private static readonly BY_NAME: { [name: string]: string } = {
      SCARD_W_WRONG_CHV: ErrorAdvice.WRONG_PIN,
      ERROR_INVALID_PASSWORD: ErrorAdvice.WRONG_PIN,
      SCARD_W_CARD_NOT_AUTHENTICATED: "Ключ не разблокирован. Откройте страницу входа и введите пароль ключа.",
      SCARD_E_NO_SUCH_CERTIFICATE:
        "В ключевом контейнере нет сертификата. Выберите другой контейнер в настройках или импортируйте ключ с сертификатом.",
      NTE_BAD_KEYSET: ErrorAdvice.NO_CONTAINER,
      NTE_KEYSET_NOT_DEF: ErrorAdvice.NO_CONTAINER,
      NTE_BAD_KEYSET_PARAM: "Имя ключевого контейнера указано неверно. Выберите контейнер из списка на странице настроек.",
      NTE_NO_KEY: "В ключевом контейнере нет ключа. Выберите другой контейнер на странице настроек.",
      NTE_BAD_KEY: "Ключ повреждён или не подходит для этой операции. Выберите другой ключевой контейнер.",
      NTE_BAD_PUBLIC_KEY: "Открытый ключ сертификата повреждён или не подходит. Проверьте сертификат.",
      NTE_EXISTS: ErrorAdvice.CONTAINER_EXISTS,
      NTE_BAD_SIGNATURE: "Подпись неверна: данные изменены после подписания или подпись повреждена. Запросите документ заново.",
      NTE_BAD_ALGID: "Алгоритм не поддерживается: нужен ключ или сертификат ГОСТ Р 34.10-2012 или 34.10-2001.",
      CRYPT_E_UNKNOWN_ALGO: "Алгоритм в файле не поддерживается: нужен сертификат ГОСТ Р 34.10-2012 или 34.10-2001.",
      NTE_PROVIDER_DLL_FAIL: "Криптографический модуль не загружен. Переустановите прокси-сервер или обратитесь к администратору.",
      NTE_PROV_TYPE_NOT_DEF: "Криптографический модуль не установлен. Переустановите прокси-сервер или обратитесь к администратору.",
      CRYPT_E_ASN1_BADTAG: ErrorAdvice.DAMAGED_FILE,
      CRYPT_E_ASN1_EOD: ErrorAdvice.DAMAGED_FILE,
      CRYPT_E_ASN1_CORRUPT: ErrorAdvice.DAMAGED_FILE,
      CRYPT_E_ASN1_ERROR: ErrorAdvice.DAMAGED_FILE,
      CRYPT_E_BAD_ENCODE: ErrorAdvice.DAMAGED_FILE,
      CRYPT_E_INVALID_MSG_TYPE: ErrorAdvice.DAMAGED_FILE,
      CRYPT_E_MSG_ERROR: "Сообщение PKCS#7 повреждено. Запросите файл или документ заново.",
      CRYPT_E_NOT_FOUND: "Нужный сертификат не найден в хранилище. Обновите список или импортируйте сертификат на странице «Сертификаты».",
      CRYPT_E_EXISTS: CertificateText.ALREADY_STORED,
      CRYPT_E_SIGNER_NOT_FOUND: "Сертификат подписавшего не найден. Импортируйте его на странице «Сертификаты».",
      CRYPT_E_INVALID_X500_STRING: "Имя в сертификате записано неверно. Проверьте сертификат.",
      SEC_E_UNTRUSTED_ROOT:
        "Сертификат портала выдан недоверенным центром. Импортируйте сертификат удостоверяющего центра на странице «Сертификаты».",
      SEC_E_CERT_EXPIRED: "Срок действия сертификата истёк. Получите новый сертификат в удостоверяющем центре.",
      SEC_E_CERT_UNKNOWN: "Портал не принял сертификат ключа. Проверьте, что выбран нужный ключ, и обратитесь к администратору портала.",
      SEC_E_WRONG_PRINCIPAL: "Сертификат портала выдан на другое имя. Проверьте адрес портала в настройках.",
      ERROR_FILE_NOT_FOUND: "Файл не найден. Проверьте путь к нему.",
      ERROR_PATH_NOT_FOUND: "Каталог не найден. Проверьте путь в настройках.",
      ERROR_ACCESS_DENIED: ErrorAdvice.FILE_ACCESS,
      E_ACCESSDENIED: ErrorAdvice.FILE_ACCESS,
      ERROR_DISK_FULL: "Диск заполнен. Освободите место на диске и повторите попытку.",
      ERROR_INTERNET_TIMEOUT: ErrorAdvice.PORTAL_TIMEOUT,
      ERROR_INTERNET_CANNOT_CONNECT: ErrorAdvice.PORTAL_UNREACHABLE,
      ERROR_INTERNET_NAME_NOT_RESOLVED: "Имя сервера портала не найдено. Проверьте адрес портала в настройках."
    };

    /** Codes of the proxy's {"error": code, "message": text} answers. */
    private static readonly BY_CODE: { [code: string]: string } = {
      "not-pkcs12": "Файл не является файлом PKCS#12 или повреждён. Выберите файл .pfx или .p12 с ключом.",
      "wrong-password": "Неверный пароль файла. Проверьте раскладку и Caps Lock и введите пароль ещё раз.",
      "no-key": "В файле нет закрытого ключа. Выберите файл, сохранённый вместе с закрытым ключом.",
      "not-gost-key": "Ключ в файле не является ключом ГОСТ Р 34.10-2001 или ГОСТ Р 34.10-2012. Выберите файл с ключом ГОСТ.",
      "no-key-certificate": "В файле нет сертификата ключа. Выберите файл, сохранённый вместе с сертификатом.",
      "container-exists": ErrorAdvice.CONTAINER_EXISTS
    };

    /** HTTP statuses that say enough by themselves; 0 is a proxy that did not answer. */
    private static readonly BY_STATUS: { [status: number]: string } = {
      0: "Нет связи с прокси-сервером. Проверьте, что он запущен; страница подключится сама, когда он ответит.",
      401: "Прокси-сервер не узнал эту страницу. Откройте её заново по ссылке прокси-сервера.",
      413: "Файл слишком большой. Выберите файл поменьше.",
      502: ErrorAdvice.PORTAL_UNREACHABLE,
      504: ErrorAdvice.PORTAL_TIMEOUT
    };

    /** The advice for a failure, or null when the page has none and the technical text must speak. */
    static of(error: unknown): string | null {
      if (error instanceof RestError && error.code === "invalid-setting") {
        const field = SettingChecks.FIELD_NAMES[error.field || ""] || error.field || "";
        return `Значение поля «${field}» не принято и настройки не сохранены. Исправьте его и сохраните ещё раз.`;
      }
      if (error instanceof RestError && error.code && ErrorAdvice.BY_CODE[error.code]) {
        return ErrorAdvice.BY_CODE[error.code];
      }
      const byName = ErrorAdvice.ofMessage(errorText(error));
      if (byName) {
        return byName;
      }
      return error instanceof RestError ? ErrorAdvice.BY_STATUS[error.status] || null : null;
    }

    /** A message with platform error names; the last one named is the cause of those before it. */
    static ofMessage(message: string): string | null {
      const names = message.match(/\b(?:SCARD|NTE|CRYPT_E|SEC_E|ERROR|E)_[A-Z0-9_]+\b/g) || [];
      for (let i = names.length - 1; i >= 0; i--) {
        if (ErrorAdvice.BY_NAME[names[i]]) {
          return ErrorAdvice.BY_NAME[names[i]];
        }
      }
      return null;
    }
  }
}
